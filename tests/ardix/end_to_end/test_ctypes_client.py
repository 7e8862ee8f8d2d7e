"""Drives the analyzer's command executor through the automation library,
written only from the protocol description: load the library with ctypes,
call its C functions, check the answers."""
import ctypes
import os
import subprocess
import sys
import tempfile


def main():
    library, server, unit, bit_file = sys.argv[1:5]
    # A sanitized library needs its runtime loaded before the interpreter;
    # re-run the real interpreter (not a wrapper script) with it preloaded.
    preload = os.environ.get("ARDIX_TEST_PRELOAD")
    if preload and preload not in os.environ.get("LD_PRELOAD", ""):
        env = dict(os.environ, LD_PRELOAD=preload)
        os.execve(sys.executable, [sys.executable] + sys.argv, env)
    with tempfile.TemporaryDirectory() as base:
        env = dict(os.environ, QVO_BASE=base, QVO_UNIT_LIBRARY=unit)
        os.environ["QVO_BASE"] = base
        stop = os.path.join(base, "stop")
        proc = subprocess.Popen([server, stop, bit_file], env=env, stdout=subprocess.PIPE, text=True)
        try:
            if proc.stdout.readline().strip() != "ready 1":
                raise SystemExit("command server did not start with the unit open")
            ardix = ctypes.CDLL(library)
            i32 = ctypes.c_int32
            for name in ("QvoZiravOvorGetDLLVersion", "QvoZiravOvorOpen", "QvoZiravOvorGetSWVersion",
                         "QvoZiravOvorHWSetConfig", "QvoZiravOvorHWGetConfig", "QvoZiravOvorHWIsConnected",
                         "QvoZiravOvorClose"):
                getattr(ardix, name).restype = i32
            ardix.QvoZiravOvorHWSetConfig.argtypes = [i32] * 9
            ardix.QvoZiravOvorHWGetConfig.argtypes = [ctypes.POINTER(i32)] * 9

            failures = []

            def check(what, got, want):
                if got != want:
                    failures.append(f"{what}: got {got!r}, want {want!r}")

            check("dll version", ardix.QvoZiravOvorGetDLLVersion(), 257)
            check("open", ardix.QvoZiravOvorOpen(), 0)
            check("software version", ardix.QvoZiravOvorGetSWVersion(), 323)
            settings = [1200, 900, 1, 24576000, 1, 1, 0, 1, 2500]
            check("set config", ardix.QvoZiravOvorHWSetConfig(*settings), 0)
            values = [i32(-7) for _ in range(9)]
            check("get config", ardix.QvoZiravOvorHWGetConfig(*[ctypes.byref(v) for v in values]), 0)
            check("config values", [v.value for v in values], settings)
            check("unit connected", ardix.QvoZiravOvorHWIsConnected(), 0)
            check("close", ardix.QvoZiravOvorClose(), 0)
            tmp = os.path.join(base, "tmp")
            for name in ("__cmd.txt", "__busy.txt", "__status.txt"):
                check(name + " left behind", os.path.exists(os.path.join(tmp, name)), False)
        finally:
            open(stop, "w").close()
            try:
                proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                proc.kill()
    if failures:
        print("\n".join(failures))
        raise SystemExit(1)
    print("end-to-end exchange passed")


if __name__ == "__main__":
    main()
