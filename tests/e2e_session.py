#!/usr/bin/env python3
"""One whole session of the real program, as a user has it.

Start-up, three runs to their end, a fourth run stopped with Esc, a run
started again, and the close through the window manager. The process must
exit with code 0 and print nothing on stderr but Qt's start-up notes; in the
AddressSanitizer build that includes LeakSanitizer's check at exit, so the
session must leave no leak behind (apart from the library-internal ones in
tests/sanitizers/lsan.supp).

Usage: e2e_session.py THREADS_EXECUTABLE (under tests/xsession)
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_close import ALLOWED_STDERR, N_ARROWS, click, find_window, key, program_env  # noqa: E402


def main():
    exe = sys.argv[1]
    # N = 3 and T = 100: a run takes about 0.4 s; the waits leave room for a
    # sanitizer's slowness.
    run_ms = int(os.environ.get("THREADS_SESSION_RUN_MS", "1500"))
    with tempfile.TemporaryFile(mode="w+") as err:
        proc = subprocess.Popen([exe], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=err, env=program_env())
        try:
            window = find_window(proc.pid, time.monotonic() + 20)
            if window is None:
                print("session: no control window appeared")
                return 1
            click(window, N_ARROWS[0], 7)
            for _ in range(3):
                key(window, "Return")
                time.sleep(run_ms / 1000)
            key(window, "Return")
            time.sleep(0.15)
            key(window, "Escape")
            time.sleep(0.3)
            key(window, "Return")
            time.sleep(run_ms / 1000)
            key(window, "alt+F4")
            try:
                code = proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                print("session: the program did not exit after the close")
                return 1
            err.seek(0)
            noise = [line for line in err.read().splitlines()
                     if line and not any(p.search(line) for p in ALLOWED_STDERR)]
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    if code != 0 or noise:
        print("session: exit code %d" % code)
        print("\n".join(noise))
        return 1
    print("session: 5 runs (3 finished, 1 stopped, 1 after the stop), closed; exit code 0, "
          "stderr clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
