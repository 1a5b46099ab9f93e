#!/usr/bin/env python3
"""One whole session of the real program, as a user has it.

Start-up, three runs to their end, a fourth run stopped with Esc, a run
started again, and the close through the window manager. Each run that is to
finish must show its N lines in all three result windows within the run time
allowed; the stopped run must show fewer lines than N, and no more a while
later. The runs have N = 3, 4 and 5 in turn, so that the lines of one run are
never taken for the next one's. The process must exit with code 0 and print
nothing on stderr but Qt's start-up notes; in the AddressSanitizer build that
includes LeakSanitizer's check at exit, so the session must leave no leak
behind (apart from the library-internal ones in tests/sanitizers/lsan.supp).

Usage: e2e_session.py THREADS_EXECUTABLE (under tests/support/xsession)
Environment: THREADS_SESSION_RUN_MS, the time a run may take to show its
lines (default 5000; a run of 5 elements at T = 100 takes about 0.6 s).
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_tools import (Failure, Program, click, client_origin, find_window, key,  # noqa: E402
                       locate, text_lines, wait_for)


def session(program, found, run_ms):
    window = find_window(program.pid, time.monotonic() + 20)
    if window is None:
        raise Failure("no control window appeared")
    origins = {caption: client_origin(wait_for(f'window "{caption}"', lambda c=caption: find_window(
        program.pid, time.monotonic() + 1, c))) for caption in found.lists}

    def counts():
        return {caption: text_lines(origins[caption], rect) for caption, rect in found.lists.items()}

    def finished_run(n):
        key(window, "Return")
        try:
            wait_for(f"{n} lines in each list", lambda: all(
                c == n for c in counts().values()), timeout=run_ms / 1000)
        except Failure:
            raise Failure(f"run of {n} not finished within {run_ms} ms: lines now {counts()}")

    click(window, found.n_arrows[0], 7)
    for n in (3, 4, 5):
        if n > 3:
            click(window, found.n_arrows[1], 1)
        finished_run(n)

    # T = 1000: the run would take over 5 s; Esc comes after about 0.3 s.
    click(window, found.t_arrows[1], 9)
    key(window, "Return")
    time.sleep(0.3)
    key(window, "Escape")
    time.sleep(0.5)
    stopped = counts()["Thread A"]
    time.sleep(1.5)
    later = counts()["Thread A"]
    if not stopped < 5 or later != stopped:
        raise Failure(f"the stopped run showed {stopped} lines, then {later}: not stopped early")
    click(window, found.t_arrows[0], 9)
    finished_run(5)
    key(window, "alt+F4")
    try:
        return program.proc.wait(timeout=30), stopped
    except subprocess.TimeoutExpired:
        raise Failure("the program did not exit after the close")


def main():
    exe = sys.argv[1]
    run_ms = int(os.environ.get("THREADS_SESSION_RUN_MS", "5000"))
    # Found in a start of their own: the session's process is the one
    # LeakSanitizer checks, as a user without a screen reader has it.
    found = locate(exe)
    with Program(exe) as program:
        try:
            code, stopped = session(program, found, run_ms)
        except Failure as failure:
            print(f"session: {failure}")
            return 1
        noise = program.noise()
    if code != 0 or noise:
        print("session: exit code %d" % code)
        print("\n".join(noise))
        return 1
    print("session: 5 runs (3 finished with 3, 4 and 5 lines, 1 stopped at %d of 5 lines, "
          "1 after the stop with 5), closed; exit code 0, stderr clean" % stopped)
    return 0


if __name__ == "__main__":
    sys.exit(main())
