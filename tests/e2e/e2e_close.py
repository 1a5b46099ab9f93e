#!/usr/bin/env python3
"""Closes the control window of the real program at random moments.

Starts the executable again and again on the X display it is given (run it
under tests/support/xsession), drives it with xdotool as a user would (the arrows of N
and T, Enter, Esc) and closes the control window through the window manager
(Alt+F4) before, during and after runs, in and out of pauses, with T up to
10000 ms. Every process must exit with code 0 within a second of the close and
print nothing on stderr but Qt's own start-up notes.

Usage: e2e_close.py THREADS_EXECUTABLE [COUNT]
Environment: THREADS_CLOSE_SEED replays a seed; THREADS_CLOSE_BOUND_MS sets the
exit bound (default 1000). The sanitizer presets allow 3000: on top of the
program's own close (some 35 ms here) comes the sanitizer's work at exit,
LeakSanitizer's scan of the heap, or ThreadSanitizer reading the list of
libraries afresh at every library the process loads or unloads (some 300 ms
each on an idle machine, over a second on two busy cores).
"""

import os
import random
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_tools import (Program, activate, click, find_window, key, locate,  # noqa: E402
                       xdotool)


def pause(ms):
    time.sleep(ms / 1000.0)


def scenario(rng, window, found):
    """Drives one process into a random state; returns a short description."""
    kind = rng.choice(["idle", "run", "run", "pause", "after", "stopped", "restart"])
    if kind == "idle":
        # Before any run, during or after the fade-in.
        pause(rng.uniform(0, 600))
        return kind
    n_presses = rng.choice([0, 0, -9, -8, -5, rng.randint(-9, 20)])
    if kind == "pause":
        t_presses = rng.choice([19, 49, 99])
    elif kind == "after":
        t_presses = 0
        n_presses = rng.randint(-9, -5)
    else:
        t_presses = rng.choice([0, 0, 0, 1, 4, rng.randint(0, 99)])
    click(window, found.n_arrows[0] if n_presses < 0 else found.n_arrows[1], abs(n_presses))
    click(window, found.t_arrows[1], t_presses)
    n = max(1, min(100, 10 + n_presses))
    t = 100 + 100 * t_presses
    key(window, "Return")
    if kind == "run":
        pause(rng.uniform(0, min(n * t, 2500)))
    elif kind == "pause":
        pause(rng.uniform(150, 1200))
    elif kind == "after":
        pause((n + 1) * t + rng.uniform(300, 800))
    elif kind == "stopped":
        pause(rng.uniform(0, min(n * t, 1500)))
        key(window, "Escape")
        pause(rng.uniform(0, 400))
    elif kind == "restart":
        pause(rng.uniform(0, min(n * t, 1000)))
        key(window, "Return")
        pause(rng.uniform(0, min(n * t, 1000)))
    return "%s N=%d T=%d" % (kind, n, t)


def one_close(exe, found, rng, bound_ms):
    with Program(exe) as proc:
        window = find_window(proc.pid, time.monotonic() + 20)
        if window is None:
            return "no control window appeared", None
        what = scenario(rng, window, found)
        # The window manager closes the active window; timed from the key.
        activate(window)
        closed = time.monotonic()
        xdotool("key", "--clearmodifiers", "alt+F4")
        try:
            code = proc.proc.wait(timeout=max(10, bound_ms / 100))
        except subprocess.TimeoutExpired:
            return "%s: did not exit after the close" % what, None
        took = (time.monotonic() - closed) * 1000
        noise = proc.noise()
        if code != 0:
            return "%s: exit code %d; stderr: %s" % (what, code, " | ".join(noise[:20])), took
        if noise:
            return "%s: stderr: %s" % (what, " | ".join(noise[:20])), took
        if took > bound_ms:
            return "%s: exited %.0f ms after the close" % (what, took), took
        if os.environ.get("THREADS_CLOSE_VERBOSE"):
            print("close: %s: exited 0 after %.1f ms" % (what, took), flush=True)
        return None, took


def main():
    exe = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    seed = int(os.environ.get("THREADS_CLOSE_SEED") or random.SystemRandom().randrange(2**32))
    bound_ms = float(os.environ.get("THREADS_CLOSE_BOUND_MS", "1000"))
    print("close: seed %d, %d processes (replay with THREADS_CLOSE_SEED=%d)" % (seed, count, seed),
          flush=True)
    rng = random.Random(seed)
    found = locate(exe)
    slowest = 0.0
    for i in range(1, count + 1):
        failure, took = one_close(exe, found, rng, bound_ms)
        slowest = max(slowest, took or 0.0)
        if failure:
            print("close: seed %d, process %d: %s" % (seed, i, failure), flush=True)
            return 1
    print("close: seed %d: %d closes tried, all exited 0 with a clean stderr, slowest %.1f ms"
          % (seed, count, slowest))
    return 0


if __name__ == "__main__":
    sys.exit(main())
