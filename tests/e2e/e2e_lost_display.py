#!/usr/bin/env python3
"""Loses the X connection in the middle of a run.

Each try starts a private Xvfb (the test ends it, so it owns it), starts the
program on it, starts a run of N = 20 with a click on Start, and a moment
later takes the connection away: the X server is killed, or (mode "xkill")
the server is told to close the program's connection, as `xkill -id` on a
result window does. The program must then exit promptly, with a non-zero code
and without a core dump, and print on stderr the one line Qt gives for a
broken connection and nothing else but Qt's start-up notes: no sanitizer
report, no crash.

Usage: e2e_lost_display.py THREADS_EXECUTABLE [TRIES] [MODE]
MODE is "server", "xkill" or "both" (the default: the tries alternate).
Starts no window manager and needs no display of its own; runs under a
session bus (dbus-run-session), on which a first start of the program shows
where its controls stand.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_tools import ALLOWED_STDERR, find_window, locate, xdotool  # noqa: E402

# How long the program may take to exit once the connection is gone.
EXIT_BOUND = 15.0

# Lines that tell of a memory or threading fault, whatever else stands there.
FAULT = re.compile(r"Sanitizer|runtime error|Segmentation|Aborted|core dumped|terminate called")

# The one line that tells the user what happened: Qt's, as it ends the program.
LOST = re.compile(r"^(qt\.qpa\.xcb: )?The X11 connection broke \(error \d+\)")


class Session:
    """A private Xvfb and the program on it; whatever is left of either is
    killed on exit."""

    def __init__(self):
        self.xvfb = None
        self.proc = None
        self.err = tempfile.TemporaryFile(mode="w+")

    def start_server(self):
        # No reset when the last client leaves: with no window manager, each
        # xdotool call of the test would otherwise be the last client, and a
        # program that connects during the reset finds no display.
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                      "1280x800x24", "-nolisten", "tcp", "-noreset"],
                                     pass_fds=(write,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + number

    def start_program(self, exe):
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        # The tries start as for a user without a screen reader, and apart
        # from the session bus: the accessibility bus it started for the
        # first start lived on that start's display, which is gone.
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.proc = subprocess.Popen([exe], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self.err, env=env)

    def end_server(self):
        self.xvfb.kill()
        self.xvfb.wait()

    def stderr_lines(self):
        self.err.seek(0)
        return [line for line in self.err.read().splitlines() if line]

    def __enter__(self):
        return self

    def __exit__(self, *_):
        for proc in (self.proc, self.xvfb):
            if proc is not None and proc.poll() is None:
                proc.kill()
                proc.wait()
        self.err.close()


def one_try(exe, found, mode):
    with Session() as session:
        session.start_server()
        session.start_program(exe)
        window = find_window(session.proc.pid, time.monotonic() + 30)
        if window is None:
            return "no control window appeared (exit code %s; stderr: %s)" % (
                session.proc.poll(), " | ".join(session.stderr_lines()[:20]))
        # N = 20: ten clicks on the right arrow of N, then Start.
        xdotool("mousemove", "--window", window, *map(str, found.n_arrows[1]))
        xdotool("click", "--repeat", "10", "--delay", "20", "1")
        xdotool("mousemove", "--window", window, *map(str, found.start))
        xdotool("click", "1")
        result = find_window(session.proc.pid, time.monotonic() + 10, caption="Thread A")
        if result is None:
            return "the run did not show its windows"
        time.sleep(1.0)
        if session.proc.poll() is not None:
            return "the program ended before the connection was lost"
        if mode == "xkill":
            subprocess.run(["xkill", "-id", result], capture_output=True, timeout=10, check=False)
        else:
            session.end_server()
        try:
            code = session.proc.wait(timeout=EXIT_BOUND)
        except subprocess.TimeoutExpired:
            return "did not exit within %g s after the connection was lost" % EXIT_BOUND
        lines = session.stderr_lines()
        faults = [line for line in lines if FAULT.search(line)]
        noise = [line for line in lines
                 if not any(p.search(line) for p in ALLOWED_STDERR + [LOST])]
        if code < 0:
            return "ended by signal %s; stderr: %s" % (signal.Signals(-code).name,
                                                       " | ".join(lines[:20]))
        if faults or noise:
            return "exit code %d; stderr: %s" % (code, " | ".join((faults or noise)[:4]))
        if code == 0:
            return "exit code 0 after the connection was lost"
        if len([line for line in lines if LOST.search(line)]) != 1:
            return "exit code %d, but no one line telling of the lost connection: %s" % (
                code, " | ".join(lines[:20]))
        return None


def main():
    exe = sys.argv[1]
    tries = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    mode = sys.argv[3] if len(sys.argv) > 3 else "both"
    # ctest's timeout ends the script with SIGTERM: the sessions' cleanup runs.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    # Where the controls stand, as a screen reader finds them.
    with Session() as session:
        session.start_server()
        found = locate(exe)
    failures = 0
    for i in range(1, tries + 1):
        this = mode if mode != "both" else ("server", "xkill")[i % 2]
        failure = one_try(exe, found, this)
        if failure:
            failures += 1
            print("lost-display: try %d (%s): %s" % (i, this, failure), flush=True)
    print("lost-display: %d of %d tries exited promptly and cleanly" % (tries - failures, tries))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
