#!/usr/bin/env python3
"""Starts the program where it has no display: DISPLAY unset, and DISPLAY
naming a display no server serves. Each time it must exit with code 1 (no
signal, no core dump) and print one line that names the display and tells how
to run it, not Qt's advice to reinstall. A platform the user chose stays
chosen: with QT_QPA_PLATFORM=offscreen the program starts without a display.

Usage: no_display.py THREADS_EXECUTABLE
"""

import os
import re
import subprocess
import sys
import time

HOW = "set (DISPLAY|it) to a running X server, or run under Xvfb"

# Sanitizer reports and Qt's own start-up notes aside, nothing else may stand.
QT_NOTES = re.compile(r"^QStandardPaths: ")


def free_display():
    """A display number no X server on this machine serves."""
    for number in range(271, 400):
        if not (os.path.exists("/tmp/.X11-unix/X%d" % number)
                or os.path.exists("/tmp/.X%d-lock" % number)):
            return ":%d" % number
    raise RuntimeError("no free display number")


def bare_env(**extra):
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")}
    env.update(extra)
    return env


def check_refused(command, env, expected, timeout=60, notes=QT_NOTES):
    """None, or what is wrong with how the program, started by command, ended:
    it must exit with code 1 and write the one line expected, the lines notes
    matches aside."""
    try:
        done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return "still running after %d s" % timeout
    lines = [line for line in done.stderr.splitlines() if line and not notes.search(line)]
    if done.returncode != 1:
        return "exit code %d (want 1); stderr: %s" % (done.returncode, " | ".join(lines[:10]))
    if len(lines) != 1 or not re.fullmatch(expected, lines[0]):
        return "stderr is not the one line %r: %s" % (expected, " | ".join(lines[:10]))
    return None


def check_own_platform(exe):
    """None, or what is wrong: the program must start on offscreen."""
    proc = subprocess.Popen([exe], env=bare_env(QT_QPA_PLATFORM="offscreen"),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    try:
        try:
            proc.wait(timeout=3)
        except subprocess.TimeoutExpired:
            return None  # it runs, as it should
        return "exit code %d on the user's own platform; stderr: %s" % (
            proc.returncode, " | ".join(proc.stderr.read().splitlines()[:10]))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    exe = sys.argv[1]
    display = free_display()
    name = re.escape(os.path.basename(exe))
    cases = [
        ("DISPLAY unset", bare_env(),
         name + r": cannot open a display: DISPLAY is not set; " + HOW),
        ("DISPLAY=%s, no server" % display, bare_env(DISPLAY=display),
         name + r": cannot open display '" + re.escape(display) + r"': " + HOW),
        ("QT_QPA_PLATFORM=xcb, DISPLAY=%s" % display,
         bare_env(DISPLAY=display, QT_QPA_PLATFORM="xcb"),
         name + r": cannot open display '" + re.escape(display) + r"': " + HOW),
    ]
    failures = 0
    for what, env, expected in cases:
        failure = check_refused([exe], env, expected)
        if failure:
            failures += 1
            print("no-display: %s: %s" % (what, failure), flush=True)
    failure = check_own_platform(exe)
    if failure:
        failures += 1
        print("no-display: QT_QPA_PLATFORM=offscreen: %s" % failure, flush=True)
    print("no-display: %d of %d cases as they should be" % (len(cases) + 1 - failures,
                                                            len(cases) + 1))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
