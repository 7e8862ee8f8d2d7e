"""A client of the script builder's own command files.

It knows only the exchange: it writes one command line into
<base>/tmp/__PLM_cmd.txt, the program writes "BUSY" into __PLM_busy.txt while
it serves the line, answers the command's integer result as one decimal line
in __PLM_status.txt and then removes the busy file; the client reads the
status and deletes it.
"""
import os
import time


# How long the client waits for an answer: minutes, so that a machine with
# every core busy still passes; an answer ends the wait at once.
PATIENCE = 300.0


class Timeout(Exception):
    pass


class PlomarClient:
    def __init__(self, tmp):
        self.cmd = os.path.join(tmp, "__PLM_cmd.txt")
        self.busy = os.path.join(tmp, "__PLM_busy.txt")
        self.status = os.path.join(tmp, "__PLM_status.txt")
        # What the last exchange saw, sample by sample: (cmd, busy, status).
        self.samples = []

    def write(self, text):
        """Puts a command file in place whole (written aside, then renamed)."""
        part = self.cmd + ".part"
        with open(part, "w", newline="") as f:
            f.write(text)
        os.replace(part, self.cmd)

    def state(self):
        return (os.path.exists(self.cmd), os.path.exists(self.busy), os.path.exists(self.status))

    def wait(self, timeout=PATIENCE, keep_status=False, command_stays=False):
        """Waits for the answer of the command file in place: the status file
        stands, the busy file and the command file are gone (the command file
        only when the server could delete it). Returns the status lines."""
        self.samples = []
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            s = self.state()
            self.samples.append(s)
            cmd, busy, status = s
            if status and not busy and (command_stays or not cmd):
                with open(self.status, newline="") as f:
                    text = f.read()
                if not keep_status:
                    os.remove(self.status)
                return text
            time.sleep(0.002)
        raise Timeout("no answer to the command file")

    def send(self, line, timeout=PATIENCE, keep_status=False):
        """One command: its integer result."""
        if not keep_status and os.path.exists(self.status):
            os.remove(self.status)
        self.write(line)
        text = self.wait(timeout, keep_status)
        return int(text.splitlines()[0])
