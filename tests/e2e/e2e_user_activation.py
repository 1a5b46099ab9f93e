#!/usr/bin/python3
"""The user's activation stands: after a Start, by a key sent to the control
window (as automation and some input tools send keys), a real key, a click or
the accessibility action, the user activates the control window, at once or a moment later; half a second
later it is still the active one, and the keys go to it: Alt+F4 then ends the
program. The user activates a window with the mouse, by a click into it where the
click does nothing else. Start's own activation of "Thread C" must give way, whatever path it
took or how late it comes: also where the program is too busy to handle the
key before the user has activated another program's window.

Usage: tests/support/xsession /usr/bin/python3 tests/e2e/e2e_user_activation.py THREADS

Prints one line "activation: {...}" with each try's result. Where the
session tells the manager's log (THREADS_WM_LOG), it must hold no complaint
of a request without a time (mutter's "Buggy client" line). Needs what
e2e_row.py needs.
"""

import json
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_tools import (START_NAME, Program, all_windows, check, click, client,  # noqa: E402
                       controls, run_checks, visible_window, wait_for, xdotool)
from e2e_row import active  # noqa: E402

def press_start_on_bus(pid):
    """Presses Start through the accessibility bus, as a screen reader does:
    no input event reaches the program."""
    import pyatspi

    def start_button():
        apps = [a for a in pyatspi.Registry.getDesktop(0)
                if a is not None and a.get_process_id() == pid]
        stack = [f for f in apps[0] if f is not None and f.name == "Threads"] if apps else []
        while stack:
            node = stack.pop()
            if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name.strip() == START_NAME:
                return node
            stack.extend(child for child in node if child is not None)
        return None
    action = wait_for("the Start button on the accessibility bus", start_button).queryAction()
    action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))
    # Qt carries the press out a moment later, as an animated click: the
    # user's activation must come after it, once Start's has landed.
    wait_for('"Thread C" active after Start', lambda: active() == "Thread C", timeout=5)


# How Start is pressed: a key sent to the control window (a synthetic event,
# with no time of its own), a real key, as the keyboard gives it, a click,
# and the accessibility action.
STARTS = {
    "key sent to the window": lambda program, control, found: xdotool(
        "key", "--window", str(control), "Return"),
    "real key": lambda program, control, found: xdotool("key", "Return"),
    "click": lambda program, control, found: click(str(control), found.start, 1),
    "accessibility action": lambda program, control, found: press_start_on_bus(program.pid),
}
# How long after Start the user activates the control window, in seconds:
# while Start's own activation may still be on its way, and after it has
# landed. Not at once: a click that the manager takes in the same moment as
# the program's request (both after the Start) is the manager's to order.
DELAYS = (0.05, 0.15, 0.4)
# Tries with the program too busy to handle the key before the user has
# moved on to another program's window.
BUSY_TRIES = 3


def click_into(window, point):
    """Activates the window as a user does, with a click at point (x, y in
    its client area) where the click does nothing else: the manager takes
    it (and stamps the activation with the click's time) whether it focuses
    on a click or where the pointer goes."""
    x, y, _, _ = client(window)
    xdotool("mousemove", str(x + point[0]), str(y + point[1]))
    xdotool("click", "1")


def manager_complaints():
    """The lines of the manager's log (tests/support/xsession tells where it is) that
    call a client buggy: mutter's for a request without a time."""
    path = os.environ.get("THREADS_WM_LOG")
    if not path or not os.path.exists(path):
        return []
    with open(path, errors="replace") as log:
        return [line.strip() for line in log if "Buggy client" in line]


def main():
    exe = sys.argv[1]
    check(os.environ.get("DISPLAY"), "no DISPLAY: run under tests/support/xsession")
    tries = []
    with Program(exe, accessible=True) as program:
        windows = all_windows()
        control = windows["Threads"]
        found = controls(program)
        # On the label that shows N: a click there changes nothing.
        left, top, width, height = found.n_label
        activate_control = lambda: click_into(control, (left + width // 2, top + height // 2))
        wait_for("the control window active at start-up", lambda: active() == "Threads", timeout=10)
        # Start-up's own activations run out first.
        time.sleep(1.0)
        for how, start in STARTS.items():
            for delay in DELAYS:
                wait_for(f"the control window active before try {len(tries) + 1} ({tries})", lambda: active() == "Threads", timeout=5)
                start(program, control, found)
                time.sleep(delay)
                activate_control()
                time.sleep(0.5)
                now = active()
                tries.append({"start": how, "delay_s": delay, "active_0.5s_later": now})
                if now != "Threads":
                    # The next try starts from the control window again.
                    activate_control()
        # Another program's window, out of the row's way.
        other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "-title", "Other", "other"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            other_window = wait_for("the other program's window", lambda: visible_window("Other"))
            for _ in range(BUSY_TRIES):
                activate_control()
                wait_for("the control window active", lambda: active() == "Threads", timeout=5)
                # The key comes to the control window while the program is
                # stopped; the user activates the other window; then the
                # program handles the key.
                os.kill(program.pid, signal.SIGSTOP)
                try:
                    xdotool("key", "Return")
                    click_into(other_window, (4, 4))
                    wait_for("the other window active", lambda: active() == "Other", timeout=5)
                finally:
                    os.kill(program.pid, signal.SIGCONT)
                time.sleep(0.5)
                tries.append({"start": "real key, program busy", "delay_s": 0,
                              "active_0.5s_later": active()})
        finally:
            other.kill()
            other.wait()
        activate_control()
        wait_for("the control window active", lambda: active() == "Threads", timeout=5)
        print("activation:", json.dumps(tries), flush=True)
        lost = [t for t in tries if t["active_0.5s_later"]
                != ("Other" if "busy" in t["start"] else "Threads")]
        check(not lost, f"the user's activation did not stand: {lost}")
        # The keys go to the window the user activated: Alt+F4 ends the program.
        xdotool("key", "alt+F4")
        try:
            code = program.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            check(False, f'Alt+F4 did not end the program; "{active()}" is active')
        check(code == 0, f"exit code {code}")
        check(not program.noise(), f"the program printed {program.noise()}")
    # Every request the program made carried a time (the user's own clicks
    # and keys carry theirs).
    check(not manager_complaints(), f"the manager complained: {manager_complaints()}")
    print("e2e_user_activation: all checks passed")


if __name__ == "__main__":
    run_checks(main)
