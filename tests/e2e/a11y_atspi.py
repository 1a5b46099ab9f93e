#!/usr/bin/env python3
"""Reads the program's windows through the Linux accessibility bus (AT-SPI) as a
screen reader does, and changes the settings and starts a run that way; checks
what the program announces (notifications) and when.

Usage: tests/support/xsession python3 tests/e2e/a11y_atspi.py THREADS [--late]

Needs Debian's at-spi2-core and python3-pyatspi. The program runs with no Qt
variable of its own, and the session's accessibility status is turned on as a
desktop turns it on when its screen reader starts (org.a11y.Status): before
the program starts, or with --late only once the program's windows are up,
as when a user starts the screen reader later.
"""

import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_tools  # noqa: E402
import orca_session  # noqa: E402
from e2e_tools import TIMEOUT, Failure  # noqa: E402


def pump_events():
    """Lets the bus deliver the events we listen to."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(what, probe, timeout=TIMEOUT):
    return e2e_tools.wait_for(what, probe, timeout, between=pump_events)


def pump(seconds):
    """Lets the bus deliver events for a while."""
    deadline = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find_all(root, role, name=None):
    return [n for n in descendants(root)
            if n.getRole() == role and (name is None or n.name == name)]


def find_one(root, role, name=None):
    found = find_all(root, role, name)
    if len(found) != 1:
        raise Failure(f"expected one {pyatspi.Role(role)} named {name!r}, found {len(found)}")
    return found[0]


def label_starting(frame, prefix):
    return [n.name for n in find_all(frame, pyatspi.ROLE_LABEL) if n.name.startswith(prefix)]


def lines(frame):
    """The lines of the one list in a result window, as a screen reader reads them."""
    lst = find_one(frame, pyatspi.ROLE_LIST)
    return [item.name for item in lst if item is not None]


class Check:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def equal(self, what, got, expected):
        if got == expected:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAIL: {what}: got {got!r}, expected {expected!r}", flush=True)

    def true(self, what, ok):
        self.equal(what, bool(ok), True)


def main():
    args = sys.argv[1:]
    late = "--late" in args
    args = [a for a in args if a != "--late"]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    # The accessibility bus runs, as on a desktop; the status says whether a
    # screen reader is on.
    check = Check()
    try:
        with orca_session.started_program(args[0], reader_on=not late) as program:
            if late:
                orca_session.reader_on_later()
            run(program, check)
    except Failure as failure:
        check.failed += 1
        print(f"FAIL: {failure}", flush=True)
    print(f"a11y: {check.passed} passed, {check.failed} failed", flush=True)
    return 1 if check.failed else 0


def speaking_time(text):
    """How long a screen reader likely takes to say an announcement, in seconds,
    as the program estimates it: 0.9 s for the role, 75 ms a character as
    spoken, brackets, "=" and minus spoken as words."""
    extra = {"[": 18, "]": 19, "=": 7, "-": 7, "\u2212": 7}
    return 0.9 + 0.075 * sum(extra.get(c, 1) for c in text)


class Heard:
    """The notifications that became showing, as (seconds, window, text)."""

    def __init__(self):
        self.all = []
        pyatspi.Registry.registerEventListener(self.on_showing, "object:state-changed:showing")

    def on_showing(self, event):
        if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
            self.all.append((time.monotonic(), window_of(event.source), event.source.name))

    def since(self, index, window=None):
        return [(at, w, t) for at, w, t in self.all[index:] if window is None or w == window]


def run(program, check):
    def application():
        if program.poll() is not None:
            raise Failure(f"the program ended with code {program.returncode}")
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == program.pid:
                return app
        return None

    app = wait_for("the program on the accessibility bus", application)
    captions = ["Threads", "Thread A", "Thread B", "Thread C"]

    def frames():
        found = {f.name: f for f in app if f is not None and f.getRole() == pyatspi.ROLE_FRAME}
        return found if all(c in found for c in captions) else None

    windows = wait_for("the four windows", frames)
    control, thread_a, thread_b, thread_c = (windows[c] for c in captions)
    check.equal("application name", app.name, "Threads")

    # Every control is named: group boxes and buttons by their captions, the
    # arrows and the progress bar by what they set or show, lists by their box.
    for frame, boxes in ((control, ["Количество элементов массива", "Интервал создания элементов",
                                    "Управление потоками"]),
                         (thread_a, ["Создаваемый массив"]), (thread_b, ["Палиндромы"]),
                         (thread_c, ["min, av, max", "Отсортированный массив"])):
        check.equal(f"group boxes of {frame.name}",
                    [n.name for n in find_all(frame, pyatspi.ROLE_PANEL)], boxes)
    check.equal("buttons", [n.name.strip() for n in find_all(control, pyatspi.ROLE_PUSH_BUTTON)
                            if n.parent.getRole() != pyatspi.ROLE_SPIN_BUTTON],
                ["Запуск потоков", "Завершение потоков"])
    for frame, name in ((thread_a, "Создаваемый массив"), (thread_b, "Палиндромы"),
                        (thread_c, "Отсортированный массив")):
        check.equal(f"list of {frame.name}", find_one(frame, pyatspi.ROLE_LIST).name, name)
    check.equal("labels of Thread C", [n.name for n in find_all(thread_c, pyatspi.ROLE_LABEL)],
                ["минимальный - ", "средний - ", "максимальный -"])
    unnamed = [f"{n.getRoleName()} in {frame.name}" for frame in windows.values()
               for n in descendants(frame) if not n.name.strip()]
    check.equal("controls without a name", unnamed, [])

    spin_n = find_one(control, pyatspi.ROLE_SPIN_BUTTON, "Количество элементов массива")
    spin_t = find_one(control, pyatspi.ROLE_SPIN_BUTTON, "Интервал создания элементов")
    progress = find_one(control, pyatspi.ROLE_PROGRESS_BAR, "Ход заполнения массива")
    value_n, value_t, value_bar = spin_n.queryValue(), spin_t.queryValue(), progress.queryValue()
    check.equal("N range", (value_n.currentValue, value_n.minimumValue, value_n.maximumValue,
                            value_n.minimumIncrement), (10, 1, 100, 1))
    check.equal("T range", (value_t.currentValue, value_t.minimumValue, value_t.maximumValue,
                            value_t.minimumIncrement), (100, 100, 10000, 100))
    check.equal("labels at start", label_starting(control, "N = ") + label_starting(control, "T = "),
                ["N = 10 элемент(ов)", "T = 100 милисекунд"])
    check.equal("arrows of N", [n.name for n in spin_n], ["Уменьшить", "Увеличить"])

    # N and T changed by key are said in the control window (the arrows never
    # have the focus, and a screen reader tells nothing of what has none),
    # once for keys pressed in a row, at the value they settle on.
    heard = Heard()
    activate_by_name(control)
    subprocess.run(["xdotool", "key", "plus", "plus", "plus"], check=True)
    wait_for("N = 13 heard", lambda: any(t == "N = 13 элемент(ов)" for _, _, t in heard.all), 5)
    subprocess.run(["xdotool", "key", "Prior"], check=True)
    wait_for("T = 200 heard", lambda: any(t == "T = 200 милисекунд" for _, _, t in heard.all), 5)
    pump(0.5)
    check.equal("settings heard after +, +, + and PageUp", [(w, t) for _, w, t in heard.all],
                [("Threads", "N = 13 элемент(ов)"), ("Threads", "T = 200 милисекунд")])

    # A screen reader hears each change of a value.
    value_events = []
    pyatspi.Registry.registerEventListener(
        lambda event: value_events.append(event.source.name),
        "object:property-change:accessible-value")

    # Setting a value behaves as presses of the arrows: bounds and steps hold
    # and the label follows each time.
    moves = {spin_n.name: 0, spin_t.name: 0}

    def set_value(value, spin, prefix, expected_value, expected_label):
        before = spin.queryValue().currentValue
        spin.queryValue().currentValue = value
        wait_for(f"{prefix}label after setting {value}",
                 lambda: label_starting(control, prefix) == [expected_label])
        check.equal(f"value after setting {value}", spin.queryValue().currentValue, expected_value)
        moves[spin.name] += round(abs(expected_value - before) / spin.queryValue().minimumIncrement)

    for value, expected in ((25, 25), (0, 1), (1000, 100), (99, 99), (3, 3)):
        set_value(value, spin_n, "N = ", expected, f"N = {expected} элемент(ов)")
    for value, expected in ((250, 200), (10000, 10000), (150, 200), (-5, 100)):
        set_value(value, spin_t, "T = ", expected, f"T = {expected} милисекунд")

    action = spin_n.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Increase"))
    wait_for("N label after Increase", lambda: label_starting(control, "N = ") == ["N = 4 элемент(ов)"])
    action.doAction(names.index("Decrease"))
    wait_for("N label after Decrease", lambda: label_starting(control, "N = ") == ["N = 3 элемент(ов)"])
    moves[spin_n.name] += 2
    # One event for every step that the value moved, none for a step refused at a bound.
    check.equal("value changes heard, one for each step", wait_for(
        "value change events", lambda: {name: value_events.count(name) for name in moves}
        if sum(value_events.count(name) for name in moves) >= sum(moves.values()) else None,
        timeout=5), moves)

    # Each spin button is labelled by the label that shows its value.
    for spin, prefix in ((spin_n, "N = "), (spin_t, "T = ")):
        labels = [target.name for relation in spin.getRelationSet()
                  if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
        check.true(f"{spin.name} labelled by its label {labels!r}",
                   any(label.startswith(prefix) for label in labels))

    # A run started through the accessibility bus; its lines are readable.
    # Start activates "Thread C" alone: a screen reader hears no detour through
    # "Thread A" and "Thread B". Qt's bridge tells an
    # activation twice in a row, and the control window's deactivation as an
    # activation of it: those are left out.
    activations = []
    pyatspi.Registry.registerEventListener(
        lambda event: activations.append(event.any_data), "window:activate")
    start = [n for n in find_all(control, pyatspi.ROLE_PUSH_BUTTON)
             if n.name.strip() == "Запуск потоков"][0]
    press = start.queryAction()
    press.doAction([press.getName(i) for i in range(press.nActions)].index("Press"))
    wait_for("three lines in every result window",
             lambda: len(lines(thread_a)) == 3 and len(lines(thread_b)) == 3
             and len(lines(thread_c)) == 3)
    element = re.compile(r"A\[[1-3]\] = -?[0-9]{1,3}")
    check.true("lines of Thread A", all(element.fullmatch(line) for line in lines(thread_a)))
    check.equal("positions of Thread A", [line.split("]")[0] for line in lines(thread_a)],
                ["A[1", "A[2", "A[3"])
    check.true("lines of Thread B", [re.sub(r" - (Palindrom|No)$", "", line) for line in lines(thread_b)]
               == ["A[1]", "A[2]", "A[3]"])
    wait_for("the progress bar at 3 of 3",
             lambda: (value_bar.currentValue, value_bar.maximumValue) == (3, 3))
    values_a = [int(line.split(" = ")[1]) for line in lines(thread_a)]
    low, middle, high = sorted(values_a)
    expected_c = [f"A[{i + 1}] = {v}" for i, v in enumerate(sorted(values_a))]
    check.equal("lines of Thread C: the three elements ordered", lines(thread_c), expected_c)
    check.equal("labels of Thread C after the run",
                wait_for("the labels of Thread C", lambda: [
                    n.name for n in find_all(thread_c, pyatspi.ROLE_LABEL)
                    if re.search(r"=-?[0-9]+$", n.name)] or None),
                [f"минимальный - A[1]={low}", f"средний - A[2]={middle}",
                 f"максимальный - A[3]={high}"])
    check.equal("description of the list of Thread C", find_one(thread_c, pyatspi.ROLE_LIST).description,
                f"минимальный - A[1]={low}, средний - A[2]={middle}, максимальный - A[3]={high}")
    wait_for("the activations to settle", lambda: activations and activations[-1] == "Thread C", 5)
    pump(0.5)  # any activation still on its way
    results = [name for name in activations if name != "Threads"]
    heard = [name for i, name in enumerate(results) if i == 0 or results[i - 1] != name]
    check.equal("windows activated by Start", heard, ["Thread C"])

    hear_start_and_stop(check, control, spin_n, spin_t, press, thread_c, set_value)

    # After a run of N = 100, keys reach line 100 of each list.
    set_value(100, spin_n, "N = ", 100, "N = 100 элемент(ов)")
    press.doAction([press.getName(i) for i in range(press.nActions)].index("Press"))
    wait_for("a hundred lines in every result window",
             lambda: len(lines(thread_a)) == 100 and len(lines(thread_b)) == 100
             and len(lines(thread_c)) == 100, timeout=60)
    for frame in (thread_a, thread_b, thread_c):
        reach_last_line(check, frame)

    # What arrives without a key press is announced for the active window.
    set_value(40, spin_n, "N = ", 40, "N = 40 элемент(ов)")
    set_value(300, spin_t, "T = ", 300, "T = 300 милисекунд")
    hear_announcements(check, activations, press, thread_a, thread_c)
    activate_by_name(control)
    set_value(30, spin_n, "N = ", 30, "N = 30 элемент(ов)")
    set_value(100, spin_t, "T = ", 100, "T = 100 милисекунд")
    hear_run_end(check, activations, press, thread_a, thread_b)


def hear_start_and_stop(check, control, spin_n, spin_t, press, thread_c, set_value):
    """Start after a finished run: "Thread C" becomes active with nothing of
    the run before to read, then its new result is announced once. Esc in
    "Thread C" during a run: the stop is announced there, once."""
    set_value(1000, spin_t, "T = ", 1000, "T = 1000 милисекунд")
    lst = find_one(thread_c, pyatspi.ROLE_LIST)
    before = [n.name for n in find_all(thread_c, pyatspi.ROLE_LABEL)]
    descriptions = []

    def on_activate(event):
        if event.source.name == "Thread C":
            descriptions.append((event.source.description, lst.description))

    activate_by_name(control)
    pump(0.5)
    pyatspi.Registry.registerEventListener(on_activate, "window:activate")
    heard = Heard()
    press.doAction([press.getName(i) for i in range(press.nActions)].index("Press"))
    wait_for("Thread C activated by Start", lambda: descriptions, 10)
    check.equal("descriptions of Thread C and its list as it becomes active", descriptions[0],
                ("", ""))
    check.equal("labels of Thread C still those of the run before",
                [n.name for n in find_all(thread_c, pyatspi.ROLE_LABEL)], before)
    wait_for("the new result", lambda: lst.description, 10)
    result = lst.description
    check.true(f"the new result differs from the labels before ({result!r})",
               result != ", ".join(before))
    wait_for("the result announced", lambda: heard.since(0, "Thread C"), 10)
    pump(1.5)
    pyatspi.Registry.deregisterEventListener(on_activate, "window:activate")
    check.equal("announced in Thread C after Start", [t for _, _, t in heard.since(0)], [result])

    # A run of three at one a second, stopped in "Thread C" by Esc.
    activate_by_name(control)
    pump(0.5)
    heard = Heard()
    press.doAction([press.getName(i) for i in range(press.nActions)].index("Press"))
    wait_for("Thread C active", lambda: thread_c.getState().contains(pyatspi.STATE_ACTIVE), 10)
    pump(0.5)
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the stop announced", lambda: heard.since(0), 5)
    pump(2.5)  # the run would have ended by now
    check.equal("announced after Esc in Thread C", [(w, t) for _, w, t in heard.since(0)],
                [("Thread C", "Потоки остановлены")])
    activate_by_name(control)
    set_value(100, spin_t, "T = ", 100, "T = 100 милисекунд")


def hear_run_end(check, activations, press, thread_a, thread_b):
    """A run of N = 30, T = 100 followed in "Thread A"'s list: lines come far
    faster than speech, so few are said, each once the one before is likely
    spoken; the last line is said, within about 3 s of the run's end."""
    heard = Heard()
    before = len(activations)
    press.doAction([press.getName(i) for i in range(press.nActions)].index("Press"))
    wait_for("Start's activations", lambda: "Thread C" in activations[before:], 10)
    activate_by_name(thread_a)
    wait_for("the run's end: 30 verdicts in Thread B", lambda: len(lines(thread_b)) == 30, 30)
    ended = time.monotonic()
    last = lines(thread_a)[-1]
    wait_for("the last line announced", lambda: any(t == last for _, _, t in heard.all), 10)
    pump(1.5)  # anything after it
    said = heard.since(0, "Thread A")
    print(f"a11y: announced in Thread A: {[(round(at - ended, 2), t) for at, _, t in said]}",
          flush=True)
    check.equal("the last announcement in Thread A the last line", said[-1][2], last)
    check.true(f"the last line said {said[-1][0] - ended:.2f} s after the run's end, within 3 s",
               said[-1][0] - ended <= 3.0)
    gaps = [(round(b[0] - a[0], 2), round(speaking_time(a[2]), 2)) for a, b in zip(said, said[1:])]
    check.true(f"each said once the one before is likely spoken (gap, its time): {gaps}",
               all(gap >= spoken - 0.3 for gap, spoken in gaps))
    check.equal("announced from other windows", [(w, t) for _, w, t in heard.all if w != "Thread A"],
                [])


def window_of(node):
    while node is not None and node.getRole() != pyatspi.ROLE_FRAME:
        node = node.parent
    return node.name if node is not None else None


def activate_by_name(frame):
    subprocess.run(["xdotool", "search", "--name", f"^{frame.name}$", "windowactivate", "--sync"],
                   check=True, stdout=subprocess.DEVNULL)


def hear_announcements(check, activations, press, thread_a, thread_c):
    """A run of N = 40, T = 300 with the focus in the list of "Thread A" and line
    2 selected, then "Thread C" activated before the ordering: the lines that
    come are announced, paced by speech, while "Thread A" is active;
    selection and view stay; then the results of "Thread C" are announced."""
    heard = []  # (seconds, window, text) of every notification that became showing

    def on_showing(event):
        if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
            heard.append((time.monotonic(), window_of(event.source), event.source.name))

    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    before = len(activations)
    press.doAction([press.getName(i) for i in range(press.nActions)].index("Press"))
    # Start's own activation ends on "Thread C" (where the keys of the last
    # step may have left it already); then the user goes to "Thread A".
    wait_for("Start's activations", lambda: "Thread C" in activations[before:]
             or (activations and activations[-1] == "Thread C"), 10)
    pump(0.5)  # any activation still on its way
    wait_for("two lines in Thread A", lambda: len(lines(thread_a)) >= 2)
    activate_by_name(thread_a)
    lst = find_one(thread_a, pyatspi.ROLE_LIST)
    wait_for("the focus in the list of Thread A",
             lambda: lst.getState().contains(pyatspi.STATE_FOCUSED))
    subprocess.run(["xdotool", "key", "Down"], check=True)
    wait_for("Down to select line 2", lambda: selected_line(lst)[0] == 1)
    focused_from = len(lines(thread_a))
    focused_at = time.monotonic()
    wait_for("36 lines in Thread A", lambda: len(lines(thread_a)) >= 36, 30)
    check.equal("line 2 of Thread A still selected", selected_line(lst)[0], 1)
    check.true("line 1 of Thread A still in view",
               lst.getChildAtIndex(0).getState().contains(pyatspi.STATE_SHOWING))
    activate_by_name(thread_c)
    wait_for("Thread C active", lambda: activations and activations[-1] == "Thread C", 5)
    left_at = len(lines(thread_a))
    focused_for = time.monotonic() - focused_at
    wait_for("the ordering in Thread C", lambda: len(lines(thread_c)) == 40, 20)
    description = find_one(thread_c, pyatspi.ROLE_LIST).description
    wait_for("the results announced", lambda: any(text == description for _, _, text in heard), 5)
    pump(1.5)  # anything announced after them
    pyatspi.Registry.deregisterEventListener(on_showing, "object:state-changed:showing")

    check.equal("line 2 of Thread A selected after the run", selected_line(lst)[0], 1)
    check.true("line 1 of Thread A in view after the run",
               lst.getChildAtIndex(0).getState().contains(pyatspi.STATE_SHOWING))
    from_a = [(at, text) for at, window, text in heard if window == "Thread A"]
    numbers = [int(m.group(1)) for m in (re.fullmatch(r"A\[([0-9]+)\] = -?[0-9]+", text)
                                         for _, text in from_a) if m]
    print(f"a11y: announced in Thread A: {[text for _, text in from_a]}", flush=True)
    print(f"a11y: announced in Thread C: {[t for _, w, t in heard if w == 'Thread C']}", flush=True)
    check.equal("every announcement of Thread A a line", len(numbers), len(from_a))
    check.true(f"lines of Thread A announced after line 2, in order, only while it was active "
               f"(from {focused_from} to {left_at}): {numbers}",
               numbers and numbers == sorted(set(numbers)) and numbers[0] > 2
               and numbers[-1] <= left_at + 1)
    # Paced by speech: each once the one before is likely spoken (the times
    # are when this side heard them), and some said while it had the focus.
    gaps = [(round(b[0] - a[0], 2), round(speaking_time(a[1]), 2)) for a, b in zip(from_a, from_a[1:])]
    check.true(f"lines of Thread A announced: {len(numbers)} in {focused_for:.1f} s, at least 2, "
               f"each once the one before is likely spoken (gap, its time: {gaps})",
               len(numbers) >= 2 and all(gap >= spoken - 0.3 for gap, spoken in gaps))
    check.equal("results of Thread C announced once",
                [text for _, window, text in heard if window == "Thread C" and text == description],
                [description])
    check.true(f"results of Thread C: {description!r}",
               re.fullmatch(r"минимальный - A\[1\]=-?[0-9]+, средний - A\[20\]=-?[0-9]+, "
                            r"максимальный - A\[40\]=-?[0-9]+", description))
    check.equal("announced from other windows",
                [(w, t) for _, w, t in heard if w not in ("Thread A", "Thread C")], [])


def selected_line(lst):
    for index in range(lst.childCount):
        item = lst.getChildAtIndex(index)
        if item is not None and item.getState().contains(pyatspi.STATE_SELECTED):
            return index, item
    return None, None


def reach_last_line(check, frame):
    """Activates frame as a user would and moves to its last line with keys:
    Down, then PageDown until the selection stops moving, then Home and End."""
    subprocess.run(["xdotool", "search", "--name", f"^{frame.name}$", "windowactivate", "--sync"],
                   check=True, stdout=subprocess.DEVNULL)
    lst = find_one(frame, pyatspi.ROLE_LIST)
    wait_for(f"the focus in the list of {frame.name}",
             lambda: lst.getState().contains(pyatspi.STATE_FOCUSED))

    def press_until(key, expected):
        subprocess.run(["xdotool", "key", key], check=True)
        return wait_for(f"{key} in {frame.name} to select line {expected + 1}",
                        lambda: selected_line(lst)[0] == expected and selected_line(lst), 5)

    press_until("Down", 1)
    visited = [1]
    while visited[-1] < 99 and len(visited) < 20:
        subprocess.run(["xdotool", "key", "Next"], check=True)
        wait_for(f"PageDown in {frame.name}", lambda: selected_line(lst)[0] not in (None, visited[-1]), 5)
        visited.append(selected_line(lst)[0])
    index, item = selected_line(lst)
    check.equal(f"PageDown reaches the last line of {frame.name}", index, 99)
    check.true(f"line 100 of {frame.name} in view and focused ({item.name})",
               item.getState().contains(pyatspi.STATE_SHOWING)
               and item.getState().contains(pyatspi.STATE_FOCUSED))
    check.true(f"line 100 of {frame.name} is A[100]", item.name.startswith("A[100]"))
    press_until("Home", 0)
    index, item = press_until("End", 99)
    check.true(f"End shows line 100 of {frame.name}", item.getState().contains(pyatspi.STATE_SHOWING))


if __name__ == "__main__":
    sys.exit(main())
