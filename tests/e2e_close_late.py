#!/usr/bin/env python3
"""Closes the real program together with late input in the same batch.

Each try starts the executable, lets it idle or run, freezes it with SIGSTOP,
sends the close request (Alt+F4 through the window manager) and then, while
the program cannot read them, the late input of the row: an Enter, two Enters,
an Esc, clicks on Start and on an arrow. It then resumes the program,
which finds the close and the input in one batch of events. The close is
final: every process must exit with code 0 and print nothing on stderr but
Qt's own notes.

Usage: e2e_close_late.py THREADS_EXECUTABLE [TRIES_PER_ROW] (under tests/xsession)
Environment: THREADS_CLOSE_LATE_ROWS=row,row… runs only those rows.
"""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_tools import Program, activate, controls, find_window, locate, xdotool  # noqa: E402

# Row name → (what to do before the freeze, the late input after the close);
# a click names the control it goes to, an attribute of Controls ("n_up" the
# right arrow of N).
ROWS = {
    "enter": ("idle", [("key", "Return")]),
    "two-enters": ("idle", [("key", "Return"), ("key", "Return")]),
    "esc-in-run": ("run", [("key", "Escape")]),
    "enter-in-run": ("run", [("key", "Return")]),
    "start-click": ("idle", [("click", "start")]),
    # A double click and more on Start, as on a busy desktop.
    "start-clicks": ("idle", [("click", "start")] * 3),
    # Start, then clicks about: they keep the program busy in the same batch
    # while a late run would begin.
    "start-then-clicks": ("idle", [("click", "start")] + [("click", "n_up")] * 4),
}


def place(found, name):
    """The centre of the control a row's click goes to."""
    return found.n_arrows[1] if name == "n_up" else getattr(found, name)


def window_name(window):
    return xdotool("getwindowname", window).stdout.strip() if window else None


def send(window, found, action):
    kind, what = action
    if kind == "key":
        xdotool("key", "--clearmodifiers", what)
    else:
        x, y = place(found, what)
        xdotool("mousemove", "--window", window, str(x), str(y))
        xdotool("click", "1")


def one_try(exe, found, row):
    before, late = ROWS[row]
    with Program(exe) as program:
        proc = program.proc
        window = find_window(proc.pid, time.monotonic() + 20)
        if window is None:
            return "no control window appeared"
        # Once start-up's own activations are over, as a user waits for
        # the windows to settle; then past the fade-in, so that the window
        # takes input as a user's would.
        activate(window, timeout=5, settle=0.5)
        time.sleep(0.3)
        if before == "run":
            xdotool("key", "--clearmodifiers", "Return")
            time.sleep(0.15)
            # Start leaves "Thread C" active; the user comes back to close.
            activate(window)
        os.kill(proc.pid, signal.SIGSTOP)
        try:
            xdotool("key", "--clearmodifiers", "alt+F4")
            # The window manager turns the key into the close request; the
            # late input must reach the program after it.
            time.sleep(0.1)
            for action in late:
                send(window, found, action)
            # Let the window manager pass the close on before the program reads.
            time.sleep(0.05)
        finally:
            os.kill(proc.pid, signal.SIGCONT)
        try:
            code = proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            return "did not exit after the close (active window: %r, shown: %r)" % (
                window_name(xdotool("getactivewindow").stdout.strip()),
                [window_name(w) for w in xdotool("search", "--onlyvisible", "--pid",
                                                 str(proc.pid), "--name", ".").stdout.split()])
        noise = program.noise()
        if code != 0:
            return "exit code %d; stderr: %s" % (code, " | ".join(noise[:20]))
        if noise:
            return "stderr: %s" % " | ".join(noise[:20])
        return None


def warm_up(exe):
    """Closes the program once with Alt+F4 before the tries, until a close has
    taken: the first one of a fresh session has been seen not to reach the
    program, the window manager not ready for its keys yet. Not counted. On
    the way, finds the controls the rows click, as a screen reader does."""
    found = None
    for attempt in range(1, 4):
        with Program(exe, accessible=found is None) as program:
            window = find_window(program.pid, time.monotonic() + 20)
            if window is not None:
                found = found or controls(program)
                activate(window, timeout=5, settle=0.5)
                xdotool("key", "--clearmodifiers", "alt+F4")
                try:
                    program.proc.wait(timeout=10)
                    return found
                except subprocess.TimeoutExpired:
                    print("close-late: warm-up close %d did not take" % attempt, flush=True)
    return found or locate(exe)


def main():
    exe = sys.argv[1]
    tries = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    found = warm_up(exe)
    failures = 0
    only = os.environ.get("THREADS_CLOSE_LATE_ROWS")
    rows = only.split(",") if only else list(ROWS)
    for row in rows:
        for i in range(1, tries + 1):
            failure = one_try(exe, found, row)
            if failure:
                failures += 1
                print("close-late: %s, try %d: %s" % (row, i, failure), flush=True)
    total = tries * len(rows)
    print("close-late: %d of %d tries exited 0 with a clean stderr" % (total - failures, total))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
