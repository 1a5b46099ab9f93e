#!/usr/bin/python3
"""Runs the real program under tests/support/keeper_wm, a manager that treats X
windows as sway's does: it focuses and shows active each window it maps,
carries out no activation a program asks for, and lets a focus a program sets
stand in X while it keeps showing its own choice active (where sway keeps
giving that window its keyboard). The keys must go to the window the manager
shows active: once start-up has settled, the X input focus is on that window
("Thread C", the last one mapped), and "+" steps N only if that is the
control window.

Usage: THREADS_WM=keeper_wm tests/support/xsession /usr/bin/python3 tests/e2e/e2e_keeper.py THREADS
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_tools import (Failure, Program, all_windows, check, controls, run,  # noqa: E402
                       run_checks, wait_for)
from e2e_row import active, check_keys_follow_active  # noqa: E402


def focused():
    """The caption of the window that has the X input focus, if it has one."""
    try:
        return run("xdotool", "getwindowfocus", "getwindowname").strip()
    except subprocess.CalledProcessError:
        return None


def main():
    exe = sys.argv[1]
    check(os.environ.get("DISPLAY"), "no DISPLAY: run under tests/support/xsession")
    with Program(exe, accessible=True) as program:
        windows = all_windows()
        found = controls(program)
        # The program asks for the control window, gives up after its bound
        # and tries again once the frames are known: start-up has settled
        # once the focus and the active window have agreed for longer than
        # such a round takes.
        since = [None]

        def agreed_a_while():
            now = time.monotonic()
            shown = active()
            if not shown or focused() != shown:
                since[0] = None
                return None
            since[0] = since[0] or now
            return shown if now - since[0] > 1.0 else None

        try:
            shown = wait_for("the input focus on the window shown active", agreed_a_while,
                             timeout=8)
        except Failure:
            raise Failure(f'the input focus on "{focused()}" while the manager shows '
                                 f'"{active()}" active') from None
        check(shown == "Thread C", f'"{shown}" rather than the last window mapped is active')
        figures = {"active_at_start": shown}
        check_keys_follow_active(program.proc.pid, windows, found, figures)
        check(not program.noise(), f"the program printed {program.noise()}")
    print("e2e_keeper: all checks passed")


if __name__ == "__main__":
    run_checks(main)
