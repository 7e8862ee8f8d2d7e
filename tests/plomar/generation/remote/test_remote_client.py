"""The script builder driven through its own command files by a client beside
it, as an automation program would: the built program on the display this
test is given, in a fresh base folder; then code 10 against the analyzer
program on the simulated unit.

usage: test_remote_client.py <Plomar> <Nelvo> <remote_fixtures> <script test data>
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from plm_client import PATIENCE, PlomarClient  # noqa: E402

PLOMAR, NELVO, FIXTURES, SCRIPT_DATA = (os.path.abspath(a) for a in sys.argv[1:5])

TRANSACTIONS = ('<Transactions>\n<BRA CMD="Write" SID="3" START="0x1000" NV="1">\n<ValueList>\n1\n2\n3\n'
                '</ValueList>\n</BRA>\n</Transactions>\n')
LOAD_XML_LINE = "LoadXML,020,C:\\Qvo\\ZiravOvor\\tmp\\default.xml"

failures = []


T0 = time.monotonic()


def check(condition, what):
    if os.environ.get("PLM_TRACE"):
        print("%6.2f %s" % (time.monotonic() - T0, what), flush=True)
    if not condition:
        failures.append(what)
        print("FAILED: " + what, flush=True)


def equal(got, want, what):
    check(got == want, "%s: got %r, want %r" % (what, got, want))


def read(path):
    try:
        with open(path, newline="") as f:
            return f.read()
    except OSError:
        return None


def inspect(script):
    """What a saved script holds, read by the script builder's own reader."""
    out = subprocess.run([FIXTURES, "inspect", script], capture_output=True, text=True).stdout
    items = {}
    ops = []
    for line in out.splitlines():
        key, _, value = line.partition(" ")
        if key == "op":
            ops.append(value)
        else:
            items[key] = value
    items["ops"] = ops
    return items


def window_geometry(title):
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title], capture_output=True,
                         text=True).stdout.split()
    if not ids:
        return None
    shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", ids[0]], capture_output=True,
                           text=True).stdout
    g = dict(line.split("=", 1) for line in shell.splitlines() if "=" in line)
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"]), ids[0]


def main():
    base = tempfile.mkdtemp(prefix="plm_remote_")
    for folder in ("tmp", "libs", "presets", "scripts", "project", "work", "fixtures"):
        os.makedirs(os.path.join(base, folder), exist_ok=True)
    tmp = os.path.join(base, "tmp")
    project = os.path.join(base, "project")
    scripts = os.path.join(base, "scripts")
    fixtures = os.path.join(base, "fixtures")
    env = dict(os.environ, QVO_BASE=base, ASAN_OPTIONS="detect_leaks=0")
    env.pop("QVO_UNIT_LIBRARY", None)
    if subprocess.run([FIXTURES, "make", fixtures], env=env).returncode != 0:
        print("the fixtures could not be written")
        return 1
    for name in ("regs.xml", "second.xml"):
        with open(os.path.join(project, name), "w", newline="") as f:
            f.write(TRANSACTIONS)

    def fx(name):
        return os.path.join(fixtures, name)

    plomar = subprocess.Popen([PLOMAR], env=env, cwd=os.path.join(base, "work"))
    nelvo = None
    client = PlomarClient(tmp)
    analyzer_cmd = os.path.join(tmp, "__cmd.txt")
    analyzer_busy = os.path.join(tmp, "__busy.txt")
    try:
        # ---- The version, once the program serves its command file.
        equal(client.send("GetVersion,003"), 66084, "code 3")
        equal(client.send("3"), 66084, "code 3 without a name")

        # ---- Missing arguments.
        for line in ("Load,004", "Load,004,", "Append,006", "Append,006,", "Import,007", "Library,013"):
            equal(client.send(line), -4, line)
        equal(client.send("XML,008"), -3, "code 8 without a file")

        # ---- Save after a new script, to a named file, then to it again.
        equal(client.send("New,009"), 0, "code 9")
        equal(client.send("Save,005"), -3, "code 5 right after code 9")
        saved = os.path.join(scripts, "saved.lst")
        equal(client.send("Load,004," + fx("vars.lst")), 0, "code 4")
        equal(client.send("Save,005," + saved), 0, "code 5 with a path")
        equal(inspect(saved).get("vars"), "", "script variables of the first save")
        equal(client.send("Vars,015,DATA=0x1B"), 0, "code 15")
        equal(client.send("Save,005"), 0, "code 5 to the current file")
        equal(inspect(saved).get("vars"), "DATA=0x1B", "the second save went to the named file")

        # ---- Code 8 uses the new variables; 15 then 8.
        xml = os.path.join(project, "vars.xml")
        equal(client.send("XML,008," + xml), 0, "code 8")
        text = read(xml) or ""
        check('RegisterAddress="0x0010" Data="0x1B"' in text, "code 8 wrote the WRITE with the variable's value")

        # ---- A code outside 3 to 15 changes nothing.
        other = os.path.join(scripts, "other.lst")
        equal(client.send("Other,099," + other), 0, "code 99")
        check(not os.path.exists(other), "code 99 saved nothing")

        # ---- A path field keeps its leading blank.
        shutil.copy(fx("plain.lst"), os.path.join(base, "work", " plain.lst"))
        equal(client.send("Load,004, plain.lst"), 0, "a path with a leading blank")
        equal(client.send("Load,004,plain.lst"), -4, "the same path without the blank")

        # ---- PING insertion: period 1 becomes 2, the field shows "2".
        equal(client.send("Ping,012,1,1,0"), 0, "code 12")
        ping = os.path.join(scripts, "ping.lst")
        equal(client.send("Save,005," + ping), 0, "save after code 12")
        got = inspect(ping)
        equal((got.get("ping"), got.get("pingframe")), ("2", "2"), "PING period and its field")
        equal(client.send("Ping,012,0,32,0"), 0, "code 12 off")

        # ---- Codes 10 and 010 are the same command. No analyzer is running
        # yet to take the line: the hand-over says so (-4) and leaves the line
        # in place for one.
        for line in ("Send,010", "Send,10"):
            equal(client.send(line), -4, line + " with no analyzer to take the line")
            equal(read(analyzer_cmd), LOAD_XML_LINE, line + " handed the XML over")
            os.remove(analyzer_cmd)

        # ---- BRA contents: the first one's transaction file is missing.
        equal(client.send("Load,004," + fx("bra_two.lst")), 0, "load the BRA script")
        second = os.path.join(project, "second-A0.bra")
        equal(client.send("Send,010"), -64, "code 10 with a missing transaction file")
        check(os.path.exists(second), "the second BRA file was written")
        check(not os.path.exists(analyzer_cmd), "no line for the analyzer after -64")
        os.remove(second)
        equal(client.send("XML,008," + os.path.join(project, "bra.xml")), -64, "code 8 with a missing transaction file")
        check(os.path.exists(second), "code 8 writes the BRA files again")

        # ---- A stream the library does not have: the XML writer's streams
        # stage (5) and the BRA stage (-1).
        equal(client.send("Load,004," + fx("unknown_stream.lst")), 0, "load the unknown stream")
        equal(client.send("Send,010"), 5 - 16, "code 10 with an unknown stream")
        check(not os.path.exists(analyzer_cmd), "no line for the analyzer after an unknown stream")

        # ---- An unclosed Block Begin.
        equal(client.send("Load,004," + fx("block_open.lst")), 0, "load the open block")
        result8 = client.send("XML,008," + os.path.join(project, "open.xml"))
        result10 = client.send("Send,010")
        check(result8 != 0 and result10 != 0, "an open block answers non-zero (%d, %d)" % (result8, result10))
        check(not os.path.exists(analyzer_cmd), "no line for the analyzer after an open block")

        # ---- An analyzer that keeps its busy file: -8 after the bounded
        # wait. The order the client sees meanwhile: the command file goes
        # while the busy file stands, the status stands before it goes.
        equal(client.send("Load,004," + fx("plain.lst")), 0, "load plain")
        with open(analyzer_busy, "w") as f:
            f.write("BUSY")
        started = time.monotonic()
        equal(client.send("Send,010"), -8, "code 10 while the analyzer is busy")
        waited = time.monotonic() - started
        os.remove(analyzer_busy)
        check(waited >= 1.5, "the hand-over waited before giving up (%.1f s)" % waited)
        check((False, True, False) in client.samples, "the command ran with the busy file standing")
        check((False, False, False) not in client.samples, "never without command, busy and status file")
        check(not os.path.exists(analyzer_cmd), "no line for the analyzer after -8")

        # ---- A command file that cannot be deleted is answered -3 and not run.
        # Whether files here can be made undeletable is asked of a probe first:
        # a command written to find out would be taken and run meanwhile.
        kept = os.path.join(scripts, "kept.lst")
        probe = os.path.join(os.path.dirname(client.cmd), "pin_probe")
        open(probe, "w").close()
        can_pin = subprocess.run(["chattr", "+i", probe], stderr=subprocess.DEVNULL).returncode == 0
        if can_pin:
            subprocess.run(["chattr", "-i", probe])
        os.remove(probe)
        if can_pin:
            client.write("Save,005," + kept)
            subprocess.run(["chattr", "+i", client.cmd], check=True)
            try:
                answered = client.wait(keep_status=True, command_stays=True)
            finally:
                subprocess.run(["chattr", "-i", client.cmd])
            equal(answered, "-3\r\n", "a command file that stays")
            check(not os.path.exists(kept), "a command file that stays did not run")
            os.remove(client.cmd)
            time.sleep(0.3)
            os.remove(client.status)
        else:
            print("no chattr here: the undeletable command file is not tried")

        # ---- Code 7: a failing import, then a good one.
        equal(client.send("Import,007," + os.path.join(project, "missing.csv") + ",3"), -4, "code 7, missing file")
        equal(client.send("New,009"), 0, "new before the import")
        equal(client.send("Import,007," + os.path.join(SCRIPT_DATA, "registers", "codec.csv") + ",0x03"), 0,
              "code 7")
        imported = os.path.join(scripts, "imported.lst")
        equal(client.send("Save,005," + imported), 0, "save the import")
        check(len(inspect(imported).get("ops", [])) > 0, "code 7 generated operations")

        # ---- Three lines: the first runs, the others go with the file.
        first, later = os.path.join(scripts, "first.lst"), os.path.join(scripts, "later.lst")
        client.write("Save,005,%s\r\nSave,005,%s\r\nNew,009\r\n" % (first, later))
        equal(client.wait(), "0\r\n", "three lines")
        check(os.path.exists(first) and not os.path.exists(later), "only the first line ran")

        # ---- A status the client does not delete is replaced.
        equal(client.send("x,003", keep_status=True), 66084, "status kept")
        equal(client.send("Load,004", keep_status=True), -4, "status replaced")
        equal(read(client.status), "-4\r\n", "the status file holds one line")
        os.remove(client.status)

        # ---- Code 11: the automator definition's tag replaces the script's.
        equal(client.send("Definition,011," + os.path.join(base, "none.txt")), 0, "code 11 without a file")
        equal(client.send("Definition,011," + fx("automator.txt")), 0, "code 11")
        equal(client.send("Load,004," + fx("tags.lst")), 0, "load with the tag")
        tags = os.path.join(scripts, "tags.lst")
        equal(client.send("Save,005," + tags), 0, "save with the tag replaced")
        check(any(op.startswith("WRITE|") and op.endswith("|0x3C") for op in inspect(tags)["ops"]),
              "the automator's tag was replaced: %r" % inspect(tags)["ops"])

        # ---- Code 14: the user's message library; SEND MESSAGE expands from it.
        user_msg = os.path.join(project, "user.msg")
        with open(user_msg, "w", newline="") as f:
            f.write("DEVICE: 6\r\nREGISTER ADDRESS: 0x0030\r\n0,Probe idle\r\n1,Probe reached\r\n")
        equal(client.send("Support,014," + user_msg + ",,,"), 0, "code 14")
        equal(client.send("Load,004," + fx("message.lst")), 0, "load SEND MESSAGE")
        message_xml = os.path.join(project, "message.xml")
        equal(client.send("XML,008," + message_xml), 0, "code 8 with SEND MESSAGE")
        check('DeviceAddress="6" RegisterAddress="0x0030" Data="0x01"' in (read(message_xml) or ""),
              "SEND MESSAGE expanded from the user's library")

        # ---- Code 13: a stream library, then a damaged one (no box: answered).
        library = os.path.join(project, "rich.ssl")
        shutil.copy(os.path.join(SCRIPT_DATA, "files", "rich.ssl"), library)
        equal(client.send("Library,013," + library), 0, "code 13")
        damaged = os.path.join(project, "damaged.ssl")
        with open(library, newline="") as src, open(damaged, "w", newline="") as dst:
            whole = src.read()
            dst.write(whole[:len(whole) // 2])
        check(client.send("Library,013," + damaged) < 0, "code 13 with a damaged library")
        equal(client.send("x,3"), 66084, "the program answers after a damaged library")

        # ---- A command written during a finalize run is served after it.
        equal(client.send("Load,004," + fx("one_bra.lst")), 0, "load the BRA script")
        geometry = window_geometry("^Qvo ZiravOvor Plomar")
        check(geometry is not None, "the main window is on the display")
        if geometry:
            x, y, w, h, window = geometry
            top = h - 726
            # Above the register configuration window code 7 left open.
            subprocess.run(["xdotool", "windowraise", window])
            time.sleep(0.3)
            # The button takes a click once the pointer has entered it.
            subprocess.run(["xdotool", "mousemove", str(x + 880), str(y + top + 670)])
            time.sleep(0.3)
            subprocess.run(["xdotool", "mousemove", str(x + 884), str(y + top + 677)])
            time.sleep(0.3)
            subprocess.run(["xdotool", "click", "1"])
            # The run writes its BRA file, then holds the generation for 2 s.
            bra = os.path.join(project, "regs-A0.bra")
            end = time.monotonic() + PATIENCE
            while not os.path.exists(bra) and time.monotonic() < end:
                time.sleep(0.02)
            check(os.path.exists(bra), "FINALIZE wrote its BRA file (main window at %r)" % (geometry,))
            client.write("x,003")
            time.sleep(1.0)
            equal(client.state(), (True, False, False), "the command waits untouched during the run")
            equal(client.wait(), "66084\r\n", "the command is served after the run")

        # ---- End to end: the analyzer compiles what code 10 hands over.
        nelvo = subprocess.Popen([NELVO], env=env)
        analyzer_status = os.path.join(tmp, "__status.txt")

        def analyzer(line, again):
            """One command of the analyzer's own exchange; its status text.
            With `again`, the line is written anew every 2 s until answered."""
            end = time.monotonic() + PATIENCE
            while time.monotonic() < end:
                if os.path.exists(analyzer_status):
                    os.remove(analyzer_status)
                with open(analyzer_cmd + ".part", "w") as f:
                    f.write(line)
                os.replace(analyzer_cmd + ".part", analyzer_cmd)
                written = time.monotonic()
                while time.monotonic() < end and (not again or time.monotonic() < written + 2):
                    time.sleep(0.1)
                    if os.path.exists(analyzer_status) and not os.path.exists(analyzer_busy):
                        answer = read(analyzer_status)
                        os.remove(analyzer_status)
                        return answer
            return None

        # It clears its tmp folder while it starts: asked until it answers.
        version = analyzer("GetSWVersion,003", True)
        check(version is not None and version.strip() != "", "the analyzer answers")
        equal(client.send("Load,004," + fx("plain.lst")), 0, "load plain for the analyzer")
        tg = os.path.join(tmp, "default.tg")
        if os.path.exists(tg):
            os.remove(tg)
        equal(client.send("Send,010"), 0, "code 10 to the analyzer")
        end = time.monotonic() + PATIENCE
        while not os.path.exists(tg) and time.monotonic() < end:
            time.sleep(0.1)
        check(os.path.exists(tg), "the analyzer compiled the XML into its generator file")
        equal((analyzer("Play,021", False) or "").strip(), "0", "the analyzer plays the generator file")

        # ---- Ten hand-overs while an automation program keeps asking the
        # analyzer for its version: every line handed over is compiled.
        stop_loop = os.path.join(base, "stop_loop")
        loop = subprocess.Popen([FIXTURES, "version-loop", stop_loop], env=env, stdout=subprocess.PIPE, text=True)
        try:
            compiled = 0
            for i in range(10):
                if os.path.exists(tg):
                    os.remove(tg)
                equal(client.send("Send,010"), 0, "code 10 beside the automation program (%d)" % i)
                # Compiled in the tick that takes the line; the bound only
                # guards a lost one.
                end = time.monotonic() + 60
                while not os.path.exists(tg) and time.monotonic() < end:
                    time.sleep(0.05)
                if not os.path.exists(tg):
                    break
                compiled += 1
            equal(compiled, 10, "hand-overs compiled beside the automation program")
        finally:
            open(stop_loop, "w").close()
            try:
                out = loop.communicate(timeout=PATIENCE)[0]
            except subprocess.TimeoutExpired:
                loop.kill()
                out = ""
        m = re.search(r"calls (\d+) answered (\d+)", out)
        check(m is not None and int(m.group(2)) > 0, "the automation program was answered meanwhile (%r)" % out)
    finally:
        for process in (plomar, nelvo):
            if process is not None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(base, ignore_errors=True)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
