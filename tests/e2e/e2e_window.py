#!/usr/bin/env python3
"""Runs the real program in a real X window under a window manager and checks
what a user sees: the four windows side by side at their designed sizes, opaque
once faded in, a run started with Enter that fills the three result windows, a
closed result window that Start brings back where it stood, and a clean exit.

Usage: tests/support/xsession python3 tests/e2e/e2e_window.py THREADS SCREENSHOT

Needs xdotool, xwininfo and xprop (x11-utils) and ImageMagick's import. Saves
a picture of the finished run to SCREENSHOT.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_tools import (CONTROL_PLACE, N, WINDOWS, Program, check, client, controls,  # noqa: E402
                       frame_extents, prop, run, run_checks, text_lines, visible_window,
                       wait_for)

# The menu entry, whose StartupWMClass the desktop matches against the windows'
# class to group them under its icon in the taskbar.
DESKTOP_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir,
                            "packaging", "threads.desktop")


class Geometry:
    """Client area and outer frame of a top-level window, in root coordinates."""

    def __init__(self, window):
        self.x, self.y, self.width, self.height = client(window)
        extents = frame_extents(window)
        check(extents, f"window {window} has no _NET_FRAME_EXTENTS: not framed")
        left, right, top, bottom = extents
        self.outer = (self.x - left, self.y - top, left + self.width + right,
                      top + self.height + bottom)

    def __repr__(self):
        return f"client {self.width}x{self.height}+{self.x}+{self.y}, outer {self.outer}"


def opacity(window):
    """_NET_WM_WINDOW_OPACITY as a fraction; 1.0 when the window has none."""
    value = prop(window, "_NET_WM_WINDOW_OPACITY")
    return 1.0 if value is None else int(value) / 0xFFFFFFFF


def run_filled(windows, lists):
    """The lines of dark text in each result window's list, once all have N."""
    counts = {c: text_lines(client(windows[c])[:2], rect) for c, rect in lists.items()}
    return counts if all(n == N for n in counts.values()) else None


def main():
    exe, screenshot = sys.argv[1], sys.argv[2]
    check(os.environ.get("DISPLAY"), "no DISPLAY: run under tests/support/xsession")
    with Program(exe, accessible=True) as started:
        check_program(started, screenshot)
    print("e2e_window: all checks passed")


def check_program(started, screenshot):
    program = started.proc
    windows = {}
    for caption, _, _ in WINDOWS:
        windows[caption] = wait_for(f'window "{caption}"',
                                    lambda c=caption: visible_window(c))
    ids = [windows[c] for c, _, _ in WINDOWS]
    lists = controls(started).lists

    # Fade-in: every window starts transparent and ends opaque.
    wait_for("the fade-in", lambda: all(opacity(w) >= 1.0 for w in ids), timeout=5)

    # The row: designed client sizes, tops level, no gap or overlap, the
    # control window at its designed place. Openbox may still be settling
    # the last window when the fade ends.
    def row():
        geometries = [Geometry(w) for w in ids]
        if any(g.outer[1] != geometries[0].outer[1] for g in geometries):
            return None
        return geometries
    geometries = wait_for("the windows in a row", row, timeout=5)
    for (caption, width, height), g in zip(WINDOWS, geometries):
        check((g.width, g.height) == (width, height),
              f'"{caption}" client is {g.width}x{g.height}, designed {width}x{height}')
    check(geometries[0].outer[:2] == CONTROL_PLACE,
          f"control window outer corner at {geometries[0].outer[:2]}, designed "
          f"{CONTROL_PLACE}")
    for (left_caption, _, _), left, (caption, _, _), right in zip(
            WINDOWS, geometries, WINDOWS[1:], geometries[1:]):
        check(right.outer[0] == left.outer[0] + left.outer[2],
              f'"{caption}" {right} does not start where "{left_caption}" {left} ends')

    with open(DESKTOP_FILE, encoding="utf-8") as entry:
        startup_class = next(line.split("=", 1)[1].strip() for line in entry
                             if line.startswith("StartupWMClass="))
    for caption, window in windows.items():
        actions = prop(window, "_NET_WM_ALLOWED_ACTIONS") or ""
        check("MAXIMIZE" not in actions and "RESIZE" not in actions,
              f'"{caption}" may be maximized or resized: {actions}')
        icon = subprocess.run(["xprop", "-id", str(window), "_NET_WM_ICON"],
                              capture_output=True, text=True).stdout
        check("Icon (32 x 32)" in icon and "Icon (64 x 64)" in icon,
              f'"{caption}" does not carry the icon at 32 x 32 and 64 x 64')
        wm_class = prop(window, "WM_CLASS") or ""
        check(wm_class.rsplit(",", 1)[-1].strip() == f'"{startup_class}"',
              f'"{caption}" has the class {wm_class}, the menu entry names "{startup_class}"')

    # The control window is the active one, with the focus on Start: Enter
    # starts a run that fills the three lists.
    control = windows["Threads"]
    wait_for("the control window to be active",
             lambda: int(run("xdotool", "getactivewindow")) == control, timeout=5)
    run("xdotool", "key", "Return")
    counts = wait_for(f"{N} lines in each list", lambda: run_filled(windows, lists))
    print("lines after the run:", counts)
    corner, last = geometries[0].outer, geometries[-1].outer
    margin = 8
    x, y = corner[0] - margin, corner[1] - margin
    width = last[0] + last[2] - corner[0] + 2 * margin
    height = max(g.outer[3] for g in geometries) + 2 * margin
    run("import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
        screenshot)
    print("screenshot:", screenshot)

    # A closed result window comes back with Start where it stood.
    before = Geometry(windows["Thread B"]).outer
    run("xdotool", "windowactivate", "--sync", str(windows["Thread B"]))
    run("xdotool", "key", "alt+F4")
    wait_for('"Thread B" to close', lambda: visible_window("Thread B") is None, timeout=5)
    run("xdotool", "windowactivate", "--sync", str(control))
    run("xdotool", "key", "Return")
    again = wait_for('"Thread B" to come back', lambda: visible_window("Thread B"))
    after = wait_for('"Thread B" framed', lambda: Geometry(again).outer)
    check(after == before, f'"Thread B" came back at {after}, stood at {before}')
    check(opacity(again) >= 1.0, '"Thread B" came back translucent')

    # Closing the control window ends the program with exit code 0.
    run("xdotool", "windowactivate", "--sync", str(control))
    run("xdotool", "key", "alt+F4")
    code = program.wait(timeout=10)
    check(code == 0, f"exit code {code}; stderr: {started.noise()}")


if __name__ == "__main__":
    run_checks(main)
