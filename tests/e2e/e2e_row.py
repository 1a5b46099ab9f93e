#!/usr/bin/python3
"""Runs the real program under the window manager of the session and checks
the row and the keyboard as a user meets them: how long until all four windows
are up, their frames touching with no gap or overlap and their tops level, the
control window active at the end of start-up; then a run started with Enter
that leaves "Thread C" active and whose lines all stand on the screen, as many
as its lists hold on the accessibility bus, and a second run, slowed with
PageUp and lengthened with "+", that Esc stops from the window that Start made
active. On a scaled screen (QT_SCALE_FACTOR, or the session's dpi,
THREADS_SCALE, which must scale the windows as much) the lines are looked for
at the scaled places. Under a manager that carries out no activation a program
asks for (weston's), the keys must go to the window it shows active, and the
runs are started with clicks; under one that tells no active window (twm), the
active window is the one with the keyboard focus.

Usage: tests/support/xsession /usr/bin/python3 tests/e2e/e2e_row.py THREADS [SCREENSHOT]

Where the designed place and the row do not fit the screen's work area (a
small screen, a scaled one), every frame must lie inside it, in order, tops
level. With E2E_ROW_RESTART set, the manager (openbox) is restarted during the
first run and the row must stay in line, where it stood; then once more after
the user has moved a window, which must stay where the user put it. Under a manager that
comes after the program (tests/support/xsession with THREADS_WM_DELAY) the row is
judged once the manager has framed the windows: lined up again by the new
frames, where designed, the control window active.

Prints one line "row: {...}" with the figures. Needs what e2e_window.py needs.
"""

import functools
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_tools import (CONTROL_PLACE, N, ROW_LOG, WINDOWS, Failure, Program, all_windows,  # noqa: E402
                       check, click, client, controls, frame_extents, grab, label_text,
                       list_lengths, outer, prop, run, run_checks, screen_env, text_lines,
                       wait_for, window_info)


@functools.cache
def tells_active_window():
    """Whether the manager tells which window is active (_NET_ACTIVE_WINDOW),
    as the managers of the desktop standards do. twm tells none: there the
    active window is the one with the keyboard focus."""
    return "_NET_ACTIVE_WINDOW" in (prop(root_window(), "_NET_SUPPORTED") or "")


def active():
    """The caption of the active window; None while there is none."""
    try:
        window = int(run("xdotool", "getactivewindow" if tells_active_window()
                         else "getwindowfocus"))
    except subprocess.CalledProcessError:
        return None
    return run("xdotool", "getwindowname", str(window)).strip()


def make_active(window):
    """Makes a window active as a user would, through the manager where it
    tells the active window, else by giving it the keyboard focus. Under
    bspwm, as its users do, with bspc (their key bindings call it): bspwm
    0.9.10 may read a client message sent to the root window (xdotool's
    _NET_ACTIVE_WINDOW) into its queue while it flushes its own requests and
    then sleep on the connection, carrying the message out only once another
    X event reaches it, which in a quiet session may be never; a bspc
    command it carries out as it comes."""
    if os.environ.get("THREADS_WM") == "bspwm":
        run("bspc", "node", hex(window), "-f")
        return
    run("xdotool", "windowactivate" if tells_active_window() else "windowfocus", "--sync",
        str(window))


class ActivationSpy:
    """The windows the manager makes active, in order, from the moment it is
    made: each change of the root window's _NET_ACTIVE_WINDOW."""

    def __init__(self):
        self.out = tempfile.TemporaryFile(mode="w+")
        self.proc = subprocess.Popen(["xprop", "-spy", "-root", "_NET_ACTIVE_WINDOW"],
                                     stdout=self.out, stderr=subprocess.DEVNULL)
        wait_for("the active-window spy", lambda: self.out.tell() > 0, timeout=5)

    def names(self):
        """The captions of the windows made active so far, a change each."""
        self.out.seek(0)
        ids = [int(m, 16) for m in re.findall(r"window id # (0x[0-9a-f]+)", self.out.read())]
        self.out.seek(0, os.SEEK_END)
        # Some managers set no active window for a moment between two.
        changes = []
        for window in ids:
            if window and (not changes or window != changes[-1]):
                changes.append(window)
        names = []
        for window in changes:
            try:
                names.append(run("xdotool", "getwindowname", str(window)).strip())
            except subprocess.CalledProcessError:
                names.append(hex(window))
        return names

    def close(self):
        self.proc.kill()
        self.proc.wait()
        self.out.close()


class BspwmWatch:
    """What bspwm tells of its focus, from the moment it is made: its node
    events and the client messages sent to the root window (the requests to
    activate a window, to change the desktop), each with the time it came,
    for a failure's message."""

    def __init__(self):
        self.began = time.monotonic()
        self.lines = []
        self.procs = [
            subprocess.Popen(["bspc", "subscribe", "node_focus", "node_activate", "node_add",
                              "node_remove", "node_flag", "node_state"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True),
            subprocess.Popen(["xev", "-root", "-event", "substructure"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)]
        self.readers = [threading.Thread(target=self.read, args=(p,), daemon=True)
                        for p in self.procs]
        for reader in self.readers:
            reader.start()

    def read(self, proc):
        for line in proc.stdout:
            line = line.strip()
            if line.startswith("node_") or "message_type" in line or "ClientMessage" in line:
                self.lines.append(f"{time.monotonic() - self.began:.3f} {line}")

    def mark(self, what):
        self.lines.append(f"{time.monotonic() - self.began:.3f} -- {what}")

    def state(self):
        """bspwm's focused node, its desktop's focus and what it told so far."""
        def ask(*args):
            done = subprocess.run(["bspc", *args], capture_output=True, text=True, timeout=5)
            return (done.stdout + done.stderr).strip()
        tree = ask("query", "-T", "-d")
        try:
            focused_in_tree = hex(json.loads(tree)["focusedNodeId"])
        except (ValueError, KeyError, TypeError):
            focused_in_tree = tree
        return (f"bspwm's focused node {ask('query', '-N', '-n', 'focused')}, its desktop's "
                f"{focused_in_tree}, the input focus in "
                f"{hex(int(run('xdotool', 'getwindowfocus')))}, bspwm's event stream "
                f"{'open' if self.procs[0].poll() is None else 'closed'}; since the start "
                f"{self.lines}")

    def close(self):
        for proc in self.procs:
            proc.kill()
            proc.wait()
        for reader in self.readers:
            reader.join(timeout=5)


# Managers that focus every window they map, whatever the program asks
# (fluxbox and icewm ignore a zero _NET_WM_USER_TIME): there the start-up
# activates each window once more than the program asks.
# So do evilwm, bspwm, herbstluftwm with its default rule focus=on, and
# awesome, whose stock rules focus each window it manages. Enlightenment, with
# its stock settings, most often focuses the first result window it maps, its
# zero _NET_WM_USER_TIME notwithstanding.
FOCUSES_ON_MAP = {"fluxbox", "icewm", "evilwm", "bspwm", "herbstluftwm", "awesome",
                  "enlightenment"}


# How long a row that is not lined up must stand still before it counts as
# the program's last word: longer than the program waits for the frames (some
# three seconds on an idle machine).
ROW_STILL_S = 6.0


# Managers whose compositing can lose a repaint under load: mutter 43 under
# Xvfb reads a damaged area and clears its damage in two steps, and what is
# drawn between them, inside an area it already knows as damaged, never
# reaches the screen. There a line missing from the screen but standing in
# the window's own image is the manager's, and is reported, not failed.
LOSES_DAMAGE = {"mutter"}


# Managers that carry out no activation a program asks for: weston's X window
# manager ignores _NET_ACTIVE_WINDOW, gives back any input focus a program sets,
# and activates each window as it maps it, the last result window at start-up.
# There the program follows the manager: the keys go to the window its title
# bars show active, which the row checks, and only a user's click activates a
# window (none made here reaches weston's seat), so the runs are started and
# set up with clicks on the buttons and arrows.
REFUSES_ACTIVATION = {"weston"}


def check_keys_follow_active(pid, windows, found, figures):
    """The keys go to the window the manager shows active: "+" steps N only
    if that is the control window. Whether N stepped is read as a screen
    reader reads it, from the label's text on the accessibility bus: the
    screen under weston is weston's drawing of the windows, repainted in
    weston's own time, so the label's pixels changing between two looks tell
    no step apart from a repaint (they are reported as a witness only). The
    manager may still be activating the last window it mapped: the key is
    pressed once the window shown active stands still, and that window is
    read just before and after it."""
    # The program's requests run out one at a time, each given up after a
    # quarter of a second; then the program follows the manager.
    time.sleep(1.5)

    def still_active():
        first = active()
        time.sleep(0.5)
        return first if first and active() == first else None
    # The manager has done activating the windows it mapped.
    wait_for("the active window to stand still", still_active, timeout=10)
    x, y, _, _ = client(windows["Threads"])
    left, top, width, height = found.n_label
    label = lambda: grab(x + left, y + top, width, height)
    text = lambda: label_text(pid, "Threads", "N = ")
    before, pixels_before = text(), label()
    shown, focused = active(), run("xdotool", "getwindowfocus", "getwindowname").strip()
    run("xdotool", "key", "plus")
    shown_after = active()
    # A step reaches the bus in a pass of the program's event loop.
    try:
        wait_for("N to step", lambda: text() != before, timeout=1.0)
    except Failure:
        pass
    stepped = text() != before
    figures["plus_at_start_steps_n"] = stepped
    repainted = label() != pixels_before
    figures["n_label_pixels_changed"] = repainted
    # Where the manager changed the active window during the press, the key
    # went to one of the two.
    check(stepped in {shown == "Threads", shown_after == "Threads"},
          f'"+" {"stepped" if stepped else "did not step"} N ({before!r}, then {text()!r}) '
          f'while "{shown}" is shown active ("{shown_after}" after it; '
          f'at start-up "{figures["active_at_start"]}"; '
          f'the input focus in "{focused}", the label\'s pixels '
          f'{"changed" if repainted else "the same"}; '
          f'activations {figures.get("activations_at_start")})')
    if stepped:
        run("xdotool", "key", "minus")


def settled_row(ids):
    """The frames of the windows once the row stands still. Until the frames
    are known the program's row stands on an estimate, and on a loaded machine
    it may stand still there for a while before the program lines it up again
    (as under weston, whose frames the program reads off the screen): a row
    that stands still counts as settled once it is lined up, or once it has
    stood still longer than the program waits for the frames."""
    still = {}

    def settled():
        looked = time.monotonic()
        first = [outer(w) for w in ids]
        time.sleep(0.3)
        second = [outer(w) for w in ids]
        if first != second:
            still.clear()
            return None
        if still.get("frames") != second:
            still.update(frames=second, since=looked)
        lined_up = (all(r[0] == l[0] + l[2] for l, r in zip(second, second[1:]))
                    and all(f[1] == second[0][1] for f in second))
        return second if lined_up or time.monotonic() - still["since"] >= ROW_STILL_S else None
    return wait_for("the row to settle", settled, timeout=ROW_STILL_S + 10)


def manager_framed(ids):
    """A probe: true once a manager manages the screen and every window of
    ids has a frame (its extents told, or a parent other than the root)."""
    def framed():
        if "window id" not in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"):
            return False
        for window in ids:
            info = window_info(window)
            if not frame_extents(window) and info["parent"] == info["root"]:
                return False
        return True
    return framed


def root_window():
    return int(run("xwininfo", "-root").split("Window id: ")[1].split()[0], 16)


def work_area():
    """The part of the screen windows may take (x, y, width, height), in device
    pixels: the manager's _NET_WORKAREA for the first desktop, else the screen."""
    area = prop(root_window(), "_NET_WORKAREA")
    if area:
        return tuple(int(v) for v in area.split(",")[:4])
    geometry = dict(line.split("=") for line in run("xdotool", "getdisplaygeometry",
                                                    "--shell").split())
    return (0, 0, int(geometry["WIDTH"]), int(geometry["HEIGHT"]))


def check_row(frames, area, scale, figures):
    """The row as a user sees it: where the designed place and the row fit the
    work area, there, the frames touching; where not, every frame inside the
    work area, in order, each overlapping its left neighbour by the same
    amount (to a pixel) where the row is wider than the work area. Tops level
    either way."""
    seams = [right[0] - (left[0] + left[2]) for left, right in zip(frames, frames[1:])]
    figures["seams_px"] = seams
    figures["tops_level"] = all(f[1] == frames[0][1] for f in frames)
    width = sum(f[2] for f in frames)
    height = max(f[3] for f in frames)
    ax, ay, aw, ah = area
    designed = tuple(round(v * scale) for v in CONTROL_PLACE)
    fits = designed[0] + width <= ax + aw and designed[1] + height <= ay + ah
    figures["row_fits_as_designed"] = fits
    check(figures["tops_level"], f"tops not level: {frames}")
    if width <= aw:
        check(all(s == 0 for s in seams), f"frames do not touch: gaps {seams} in {frames}")
    else:
        check(max(seams) < 0 and max(seams) - min(seams) <= 1,
              f"overlaps not even in a row wider than the work area: {seams} in {frames}")
    if fits:
        # Managers place a frame a pixel or two off where they take the
        # corner asked for as the client's.
        check(abs(frames[0][0] - designed[0]) <= 2 and abs(frames[0][1] - designed[1]) <= 2,
              f"the control window at {frames[0][:2]}, not at its designed place {designed}")
    else:
        inside = all(f[0] >= ax and f[1] >= ay and f[0] + f[2] <= ax + aw
                     and f[1] + f[3] <= ay + ah for f in frames)
        check(inside, f"a frame outside the work area {area}: {frames}")
        check(all(r[0] > l[0] for l, r in zip(frames, frames[1:])), f"not in order: {frames}")


def restart_manager():
    """Restarts the session's window manager in place (openbox), as a user does
    after changing its settings; returns once the new one manages the screen."""
    with tempfile.TemporaryFile(mode="w+") as out:
        # The new manager sets its check window again (the id may be the same).
        spy = subprocess.Popen(["xprop", "-spy", "-root", "_NET_SUPPORTING_WM_CHECK"],
                               stdout=out, stderr=subprocess.DEVNULL)
        try:
            wait_for("the manager's check window", lambda: out.tell() > 0, timeout=5)
            run("openbox", "--restart")

            def back():
                out.seek(0)
                told = out.read().splitlines()
                out.seek(0, os.SEEK_END)
                return len(told) >= 2 and "window id" in told[-1]
            wait_for("the manager back", back, timeout=10)
        finally:
            spy.kill()
            spy.wait()


def shoot_screen(path, *options):
    subprocess.run(["import", "-window", "root", *options, path], check=True, env=screen_env())


def lines_on_screen(window, rect, scale):
    """Lines of dark text that the screen shows in the window's list at rect."""
    x, y, _, _ = client(window)
    return text_lines((x, y), rect, scale)


def main():
    exe = sys.argv[1]
    screenshot = sys.argv[2] if len(sys.argv) > 2 else None
    check(os.environ.get("DISPLAY"), "no DISPLAY: run under tests/support/xsession")
    figures = {"wm": os.environ.get("THREADS_WM", "openbox"),
               "compositor": os.environ.get("THREADS_COMPOSITOR", "")}
    spy = ActivationSpy()
    watch = BspwmWatch() if figures["wm"] == "bspwm" else None
    began = time.monotonic()
    # With no platform chosen the program picks the session's X display.
    try:
        # The row arranger tells what it sees and decides (ROW_LOG), shown
        # where the row check fails.
        with Program(exe, accessible=True, QT_LOGGING_RULES=ROW_LOG) as program:
            check_run(program, figures, began, screenshot, spy, watch)
            check(not program.noise(), f"the program printed {program.noise()}")
    finally:
        spy.close()
        if watch:
            watch.close()
    print("e2e_row: all checks passed")


def check_run(program, figures, began, screenshot, spy, watch):
    captions = [c for c, _, _ in WINDOWS]
    windows = all_windows()
    up = time.monotonic()
    figures["up_s"] = round(up - began, 2)
    ids = [windows[c] for c in captions]
    # How long after the windows appear the control window is active, the
    # keys a user types going to it: at once, whether or not the manager
    # confirms the program's activations (evilwm and herbstluftwm do not).
    if figures["wm"] not in REFUSES_ACTIVATION and not os.environ.get("THREADS_WM_DELAY"):
        try:
            wait_for("the control window active", lambda: active() == "Threads", timeout=5)
        except Failure as failure:
            raise Failure(f"{failure}: {active()} active after {spy.names()}") from None
        figures["control_active_s"] = round(time.monotonic() - up, 2)
    late = bool(os.environ.get("THREADS_WM_DELAY"))
    found = controls(program)
    row_log = program.row_log
    program = program.proc
    if late:
        # The manager comes after the windows: the row is judged once it
        # manages the screen and has framed every window.
        wait_for("the late manager", manager_framed(ids), timeout=30)
        figures["manager_framed_s"] = round(time.monotonic() - up, 2)
    # The screen's scale, from the control window's width as designed.
    scale = client(ids[0])[2] / WINDOWS[0][1]
    figures["scale"] = round(scale, 2)
    # A session's dpi (tests/support/xsession's THREADS_SCALE) scales the program as
    # QT_SCALE_FACTOR does, the two multiplied.
    if os.environ.get("THREADS_SCALE"):
        expected = int(os.environ["THREADS_SCALE"]) / 96 * float(
            os.environ.get("QT_SCALE_FACTOR", "1"))
        check(abs(scale - expected) < 0.01,
              f"the windows scaled by {scale:.3f}, not {expected:.3f} as the session's dpi "
              f"{os.environ['THREADS_SCALE']} asks")

    # The row settles once the manager has framed the windows and the program
    # has lined them up by the real frames.
    frames = settled_row(ids)
    figures["frames"] = frames
    area = work_area()
    figures["work_area"] = area
    try:
        check_row(frames, area, scale, figures)
    except Failure as failure:
        raise Failure(f"{failure}; the row arranger told: {row_log()}") from None
    if os.environ.get("THREADS_WM_DELAY"):
        # Activated once more when the manager came, as at start-up.
        wait_for("the control window active", lambda: active() == "Threads", timeout=5)
    figures["active_at_start"] = wait_for("an active window", active, timeout=5)
    # Each window is activated once at start-up, the control window last.
    figures["activations_at_start"] = spy.names()
    once = all(figures["activations_at_start"].count(c) <= 1 for c in captions)

    refuses = figures["wm"] in REFUSES_ACTIVATION
    check(figures["active_at_start"] == "Threads" or refuses,
          f'"{figures["active_at_start"]}" rather than the control window is active')
    check(once or figures["wm"] in FOCUSES_ON_MAP | REFUSES_ACTIVATION,
          f"a window activated twice at start-up: {figures['activations_at_start']}")
    # A few hundred milliseconds: the program does not wait on the manager
    # for each window in turn, which takes about a second under herbstluftwm
    # and fails here. The bound is loose for a loaded machine.
    check(figures.get("control_active_s", 0) < 0.75,
          f"the control window active only {figures.get('control_active_s')} s after the "
          "windows appeared")

    if refuses:
        check_keys_follow_active(program.pid, windows, found, figures)

    # A run started with Enter (with a click on Start where the keys may not
    # be the control window's): every line on the screen. Start activates the
    # result windows one after another, and a manager may hand the focus about
    # on its way; the one that counts is the one active once that has settled.
    if refuses:
        click(str(windows["Threads"]), found.start, 1)
    else:
        run("xdotool", "key", "Return")
    # The manager restarted during the run: the row stays in line, frames
    # touching and tops level (openbox puts every window of static gravity
    # back its title bar's height higher, the row as one).
    if os.environ.get("E2E_ROW_RESTART"):
        restart_manager()
        again = settled_row(ids)
        figures["frames_after_restart"] = again
        gaps = [right[0] - (left[0] + left[2]) for left, right in zip(again, again[1:])]
        check(all(g == 0 for g in gaps) and all(f[1] == again[0][1] for f in again),
              f"the row out of line once the manager restarted: {frames}, then {again}")
        check(all(abs(a - b) <= 1 for a, b in zip(again[0][:2], frames[0][:2])),
              f"the row moved when the manager restarted: {frames[0][:2]}, then {again[0][:2]}")
        # A window the user has moved stays where the user put it, the
        # manager started again or not: the program lines nothing up again.
        run("xdotool", "windowmove", "--sync", str(ids[1]), "100", "100")
        moved = wait_for("the moved window to stand still", lambda: (
            lambda first: first if outer(ids[1]) == first else None)(outer(ids[1])))
        restart_manager()
        time.sleep(2)
        after = outer(ids[1])
        figures["moved_by_user"] = {"put": moved, "after_restart": after}
        check(abs(after[0] - moved[0]) <= 2 and abs(after[1] - moved[1]) <= after[3] - moved[3] + 30,
              f"the window the user moved was moved again: {moved}, then {after}")

    def settled_active():
        first = active()
        time.sleep(1.0)
        return first if first and first != "Threads" and active() == first else None
    if refuses:
        figures["active_after_start"] = active()
    else:
        try:
            wait_for("Thread C active after Start", lambda: active() == "Thread C", timeout=5)
        except Failure:
            pass
        figures["active_after_start"] = wait_for("the active window after Start to settle",
                                                 settled_active, timeout=8)
    check(figures["active_after_start"] == "Thread C" or refuses,
          f'"{figures["active_after_start"]}" rather than "Thread C" is active after Start')
    seen = {}

    def all_lines():
        seen.update({c: lines_on_screen(windows[c], rect, scale)
                     for c, rect in found.lists.items()})
        return all(v == N for v in seen.values())
    # The lines counted on the screen are checked against the lists as the
    # program tells them to a screen reader, so that a count that misreads
    # the screen (a line taken twice at a fractional scale) shows as such.
    try:
        wait_for(f"{N} lines of each list on the screen", all_lines, timeout=20)
        figures["lines_listed"] = list_lengths(program.pid)
        check(figures["lines_listed"] == seen,
              f"{seen} lines on the screen, {figures['lines_listed']} in the lists")
    except Failure:
        own = {c: text_lines(None, rect, scale, windows[c]) for c, rect in found.lists.items()}
        figures["lines_in_window_image"] = own
        figures["lines_listed"] = list_lengths(program.pid)
        if (figures["wm"] not in LOSES_DAMAGE or any(v != N for v in own.values())
                or any(v != N for v in figures["lines_listed"].values())):
            raise Failure(f"lines on the screen {seen}, in the windows' images {own}, "
                          f"in the lists {figures['lines_listed']}") from None
        print(f"row: the manager lost a repaint: {seen} on the screen, {own} in the windows",
              flush=True)
    finally:
        figures["lines_on_screen"] = dict(seen)
        if os.environ.get("E2E_ROW_DEBUG"):
            print("row:", json.dumps(figures), flush=True)
            shoot_screen(os.environ["E2E_ROW_DEBUG"])
            for c in found.lists:  # the windows' own contents, not the screen
                run("import", "-window", str(windows[c]),
                    os.environ["E2E_ROW_DEBUG"].replace(".png", f"-{c[-1]}.png"))
    if screenshot:
        left, last = frames[0], frames[-1]
        shoot_screen(screenshot, "-crop",
                     f"{last[0] + last[2] - left[0] + 16}x{max(f[3] for f in frames) + 16}"
                     f"+{left[0] - 8}+{left[1] - 8}", "+repage")

    # Slower and longer from the keyboard, then Esc from the window that Start
    # made active stops the run.
    control = windows["Threads"]
    if refuses:
        click(str(control), found.t_arrows[1], 4)
        click(str(control), found.n_arrows[1], 10)
        click(str(control), found.start, 1)
    else:
        # What the manager made active since, should the control window not
        # be: xdotool's --sync gives up silently after some 15 s.
        before = len(spy.names())
        asked = time.monotonic()
        if watch:
            watch.mark("the check activates the control window")
        make_active(control)
        took = time.monotonic() - asked
        try:
            wait_for("the control window active", lambda: active() == "Threads", timeout=5)
        except Failure as failure:
            raise Failure(f"{failure}: {active()} active after {spy.names()[before:]} since the "
                          f"control window was activated (which returned after {took:.1f} s); "
                          f"before that {spy.names()[:before]}; windows "
                          f"{ {c: hex(w) for c, w in windows.items()} }"
                          f"{'; ' + watch.state() if watch else ''}") from None
        run("xdotool", "key", *(["Prior"] * 4), *(["plus"] * 10))
        run("xdotool", "key", "Return")
    wait_for("the run's first line",
             lambda: lines_on_screen(windows["Thread A"], found.lists["Thread A"], scale) >= 1)
    run("xdotool", "key", "Escape")
    time.sleep(1.5)
    stopped_at = lines_on_screen(windows["Thread A"], found.lists["Thread A"], scale)
    time.sleep(1.5)
    later = lines_on_screen(windows["Thread A"], found.lists["Thread A"], scale)
    figures["esc_after_start_stops"] = later <= stopped_at < 2 * N
    print("row:", json.dumps(figures), flush=True)
    check(figures["esc_after_start_stops"],
          f"Esc did not stop the run: {stopped_at} lines, then {later}")

    # Closing is e2e_window's subject; not every manager closes on Alt+F4 by
    # default (fvwm and weston do not).
    if refuses:
        return
    make_active(control)
    run("xdotool", "key", "alt+F4")
    try:
        code = program.wait(timeout=5)
        check(code == 0, f"exit code {code}")
    except subprocess.TimeoutExpired:
        print("the manager did not close the window on Alt+F4")


if __name__ == "__main__":
    run_checks(main)
