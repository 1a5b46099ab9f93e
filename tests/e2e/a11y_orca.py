#!/usr/bin/env python3
"""What Debian's Orca says of the program, driven by keys as a blind user
drives it: N and T set with + and PageUp, two runs started with Enter, one
stopped with Esc in "Thread C". Orca is started after the program, with the
session's accessibility status off until then, as when a user starts the
screen reader with its key. What Orca spoke is read from its debug file.

Usage: tests/support/xsession python3 tests/e2e/a11y_orca.py THREADS

Needs Debian's orca, speech-dispatcher, at-spi2-core and xdotool.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orca_session  # noqa: E402
from e2e_tools import Failure, wait_for  # noqa: E402


def key(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True)


def activate(caption):
    subprocess.run(["xdotool", "search", "--sync", "--name", f"^{caption}$", "windowactivate",
                    "--sync"], check=True, stdout=subprocess.DEVNULL, timeout=20)


class Check:
    def __init__(self):
        self.failed = 0

    def true(self, what, ok, heard):
        if ok:
            print(f"ok: {what}", flush=True)
        else:
            self.failed += 1
            print(f"FAIL: {what}; Orca said: {heard!r}", flush=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    # The accessibility bus runs, as on a desktop, with no screen reader yet.
    check = Check()
    with orca_session.started_program(sys.argv[1], reader_on=False, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL) as program:
        try:
            orca_session.reader_on_later()
            with orca_session.Orca() as orca:
                wait_for("Orca to start", orca.ready, 60)
                run(orca, check)
        except Failure as failure:
            check.failed += 1
            print(f"FAIL: {failure}", flush=True)
    if program.returncode not in (0, -15):
        check.failed += 1
        print(f"FAIL: the program ended with code {program.returncode}", flush=True)
    print(f"a11y_orca: {'failed' if check.failed else 'passed'}", flush=True)
    return 1 if check.failed else 0


def run(orca, check):
    activate("Threads")
    time.sleep(1.5)  # what Orca says of the window

    def hear(what, probe, timeout=10):
        """Waits until probe(what was said since the mark) holds."""
        try:
            wait_for(what, lambda: probe(orca.new()), timeout)
        except Failure:
            pass
        return orca.new()

    def heard(said, text):
        return [s for s in said if text in s]

    orca.mark()
    key("plus", "plus", "plus")
    said = hear("N = 13", lambda s: heard(s, "N = 13 элемент(ов)"))
    time.sleep(0.5)
    said = orca.new()
    check.true("+ three times: N = 13 heard, once, and no step before it",
               len(heard(said, "N = 13 элемент(ов)")) == 1 and not heard(said, "N = 11")
               and not heard(said, "N = 12"), said)

    orca.mark()
    key("Prior")
    said = hear("T = 200", lambda s: heard(s, "T = 200 милисекунд"))
    check.true("PageUp: T = 200 heard", heard(said, "T = 200 милисекунд"), said)

    # A first run of 13 at 200 ms: its result is heard in "Thread C".
    orca.mark()
    key("Return")
    said = hear("the first result", lambda s: heard(s, "A[13]="), 20)
    first = heard(said, "минимальный - A[1]=")
    check.true("the first run's result heard", len(first) == 1, said)
    old = first[0].split("минимальный", 1)[1] if first else "?"

    # Start again after the finished run: "Thread C" becomes active with its
    # labels still those of the first run; Orca must not read them as new.
    activate("Threads")
    time.sleep(1.5)
    orca.mark()
    key("Return")
    said = hear("the second result",
                lambda s: [r for r in heard(s, "минимальный - A[1]=") if old not in r], 20)
    time.sleep(1.5)
    said = orca.new()
    check.true("Start: Thread C heard becoming active", heard(said, "Thread C"), said)
    check.true("Start: nothing of the first run's result heard", not heard(said, old), said)
    results = heard(said, "минимальный")
    check.true("Start: the new result heard, once, and nothing empty of it",
               len(results) == 1 and "A[13]=" in results[0], said)

    # A run of 13 at 1000 ms, stopped with Esc in "Thread C".
    activate("Threads")
    time.sleep(1.5)
    orca.mark()
    key("Prior", "Prior", "Prior", "Prior", "Prior", "Prior", "Prior", "Prior")
    hear("T = 1000", lambda s: heard(s, "T = 1000 милисекунд"))
    key("Return")
    hear("Thread C active", lambda s: heard(s, "Thread C"))
    time.sleep(1)
    orca.mark()
    key("Escape")
    said = hear("the stop", lambda s: heard(s, "Потоки остановлены"))
    time.sleep(2.5)
    said = orca.new()
    check.true("Esc in Thread C during a run: the stop heard, once",
               len(heard(said, "Потоки остановлены")) == 1, said)
    check.true("Esc: no result heard after it", not heard(said, "минимальный"), said)


if __name__ == "__main__":
    sys.exit(main())
