#!/usr/bin/env python3
"""Closes the real program together with late input in the same batch.

Each try starts the executable, lets it idle or run, freezes it with SIGSTOP,
sends the close request (Alt+F4 through the window manager) and then, while
the program cannot read them, the late input of the row: an Enter, two Enters,
an Esc, clicks on Start and on an arrow. It then resumes the program,
which finds the close and the input in one batch of events. The close is
final: every process must exit with code 0 and print nothing on stderr but
Qt's own notes.

The rows "enter-close…" send the close right after an Enter that starts a
new run while one is going, back to back, as a user does who quits just as
they press Enter; "-frozen" sends both while the program is frozen. Where the
close reaches a result window that Start has just activated, it hides that
window (that close is right); the program is then closed again. A close that
leaves every window shown and the program running is lost. In the rows
"enter-altf4…" Alt+F4 reaches the control window as a key, as it does when
the window manager's binding does not hold at that moment (openbox takes up
its key grabs again after every change of the keyboard map; a key pressed
meanwhile goes to the focused window): the key must close the program too.

Usage: e2e_close_late.py THREADS_EXECUTABLE [TRIES_PER_ROW] (under tests/support/xsession)
Environment: THREADS_CLOSE_LATE_ROWS=row,row… runs only those rows;
THREADS_CLOSE_LATE_TRIES=row=n,… sets a row's tries.
"""

import ctypes
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_tools import Program, activate, controls, find_window, locate, xdotool  # noqa: E402

# Row name → (what to do before the freeze, the late input after the close);
# a click names the control it goes to, an attribute of Controls ("n_up" the
# right arrow of N). A late input of ("close", None) sends the close there, in
# place of first.
CLOSE = ("close", None)
# Alt+F4 sent to the window itself, past the window manager's key grab.
ALT_F4_TO_WINDOW = ("window-key", "alt+F4")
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
    # Enter and the close back to back in a run, frozen and not.
    "enter-close-in-run": ("run-unfrozen", [("key", "Return"), CLOSE]),
    "enter-close-in-run-frozen": ("run", [("key", "Return"), CLOSE]),
    # The same with Alt+F4 let through to the window by the manager.
    "enter-altf4-in-run": ("run-unfrozen", [("key", "Return"), ALT_F4_TO_WINDOW]),
    "enter-altf4-in-run-frozen": ("run", [("key", "Return"), ALT_F4_TO_WINDOW]),
}


def place(found, name):
    """The centre of the control a row's click goes to."""
    return found.n_arrows[1] if name == "n_up" else getattr(found, name)


def keycode(keysym):
    """The keycode the X server's keyboard map gives keysym."""
    table = subprocess.run(["xmodmap", "-pke"], capture_output=True, text=True,
                           check=True).stdout
    found = re.search(r"^keycode\s+(\d+) = %s\b" % re.escape(keysym), table, re.M)
    if not found:
        raise RuntimeError("no keycode for %s" % keysym)
    return int(found.group(1))


def alt_f4_to_window(window):
    """Alt+F4 as the focused window gets it where no key grab of the window
    manager takes it: key events sent to the window itself, which the server
    hands to the program whatever the grabs and the focus."""
    xcb = ctypes.CDLL("libxcb.so.1")
    xcb.xcb_connect.restype = ctypes.c_void_p
    xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
    xcb.xcb_send_event.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32,
                                   ctypes.c_uint32, ctypes.c_char_p]
    xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
    alt, f4 = keycode("Alt_L"), keycode("F4")
    mod1, key_press, key_release = 8, 2, 3
    xcb.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
    xcb.xcb_get_input_focus.restype = ctypes.c_uint
    xcb.xcb_get_input_focus.argtypes = [ctypes.c_void_p]
    xcb.xcb_get_input_focus_reply.restype = ctypes.c_void_p
    xcb.xcb_get_input_focus_reply.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_void_p]
    libc = ctypes.CDLL(None)
    libc.free.argtypes = [ctypes.c_void_p]
    connection = xcb.xcb_connect(None, None)
    try:
        if xcb.xcb_connection_has_error(connection):
            raise RuntimeError("cannot connect to the X display")
        # Alt down, F4 down and up, Alt up: xcb_key_press_event_t each, with
        # the state the modifier gives.
        for kind, code, state in ((key_press, alt, 0), (key_press, f4, mod1),
                                  (key_release, f4, mod1), (key_release, alt, mod1)):
            # type, keycode, sequence, time; root, event, child; four
            # coordinates; state, same screen, pad.
            event = (bytes([kind, code]) + bytes(6) + bytes(4) + int(window).to_bytes(4, "little")
                     + bytes(4) + bytes(8) + state.to_bytes(2, "little") + bytes([1, 0]))
            assert len(event) == 32
            mask = 1 if kind == key_press else 2  # KeyPress, KeyRelease
            xcb.xcb_send_event(connection, 0, int(window), mask, event)
        # A round trip: the server has taken the events before the
        # connection closes.
        libc.free(xcb.xcb_get_input_focus_reply(connection, xcb.xcb_get_input_focus(connection),
                                                None))
    finally:
        xcb.xcb_disconnect(connection)


def closes(late):
    """Whether the row's late input holds the close itself."""
    return CLOSE in late or ALT_F4_TO_WINDOW in late


def window_name(window):
    return xdotool("getwindowname", window).stdout.strip() if window else None


def send(window, found, action):
    kind, what = action
    if kind == "close":
        xdotool("key", "--clearmodifiers", "alt+F4")
    elif kind == "window-key":
        alt_f4_to_window(window)
    elif kind == "key":
        xdotool("key", "--clearmodifiers", what)
    else:
        x, y = place(found, what)
        xdotool("mousemove", "--window", window, str(x), str(y))
        xdotool("click", "1")


def shown_windows(proc):
    return [window_name(w) for w in xdotool("search", "--onlyvisible", "--pid",
                                             str(proc.pid), "--name", ".").stdout.split()]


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
        frozen = before != "run-unfrozen"
        if before.startswith("run"):
            xdotool("key", "--clearmodifiers", "Return")
            time.sleep(0.15)
            # Start leaves "Thread C" active; the user comes back to close.
            activate(window)
        # When the late input (and the freeze) began and when the freeze
        # ended, for a failure to tell.
        started = time.monotonic()
        resumed = None
        if frozen:
            os.kill(proc.pid, signal.SIGSTOP)
        try:
            if not closes(late):
                send(window, found, CLOSE)
                # The window manager turns the key into the close request;
                # the late input must reach the program after it.
                time.sleep(0.1)
            for action in late:
                send(window, found, action)
            # Let the window manager pass the close on before the program reads.
            time.sleep(0.05)
        finally:
            if frozen:
                os.kill(proc.pid, signal.SIGCONT)
                resumed = time.monotonic()
        try:
            code = proc.wait(timeout=5 if closes(late) else 30)
        except subprocess.TimeoutExpired:
            shown = shown_windows(proc)
            if closes(late) and len(shown) < 4:
                # The close went to a result window Start had activated,
                # and hid it, as it should; the user closes again.
                activate(window)
                send(window, found, CLOSE)
                try:
                    code = proc.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    return "did not exit after the second close"
            else:
                return "did not exit after the close (active window: %r, shown: %r)" % (
                    window_name(xdotool("getactivewindow").stdout.strip()), shown)
        noise = program.noise()
        if code < 0:
            # Ended by a signal: which one, when, and the last it printed.
            ended = time.monotonic()
            when = "%.0f ms after the %s" % ((ended - (resumed or started)) * 1000,
                                             "resume" if resumed else "late input began")
            if resumed:
                when += " (frozen %.0f ms)" % ((resumed - started) * 1000)
            return "killed by %s %s; stderr ends: %s" % (
                signal.Signals(-code).name, when, " | ".join(program.lines()[-10:]))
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
    counts = dict(item.split("=") for item in
                  os.environ.get("THREADS_CLOSE_LATE_TRIES", "").split(",") if item)
    total = 0
    for row in rows:
        row_tries = int(counts.get(row, tries))
        total += row_tries
        for i in range(1, row_tries + 1):
            failure = one_try(exe, found, row)
            if failure:
                failures += 1
                print("close-late: %s, try %d: %s" % (row, i, failure), flush=True)
    print("close-late: %d of %d tries exited 0 with a clean stderr" % (total - failures, total))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
