#!/usr/bin/env python3
"""The real program where the system runs short, under tests/support/xsession.

At start-up each shortage must end the program at once with exit code 1 (no
signal, no hang) and one line on stderr that says what is missing:
- four file descriptors (prlimit --nofile=4);
- no font at all (an empty fontconfig configuration);
- no thread beyond one for Qt (prlimit --nproc: the user's tasks now plus
  two, as an unprivileged user; as root the check runs as "nobody"), where Qt
  would wait for ever for its session-bus thread.
Out of address space once running (its limit lowered to what it uses now,
plus half a MiB, so that no worker's stack fits; in a sanitizer build, whose
runtime maps memory of its own for each allocation, 4 MiB), Start must bring up the
standard error message naming the worker that could not be made; its OK
(pressed through the accessibility bus) closes it, the program goes on, and its close ends it with exit code 0 (in a
sanitizer build the limit is lifted once the box is there: the runtime needs
address space of its own for what follows).

Usage: short_of_resources.py THREADS_EXECUTABLE
"""

import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_tools import (Failure, Program, find_window, key, program_env, wait_for,  # noqa: E402
                       xdotool)
from no_display import check_refused  # noqa: E402

# Qt's own notes at start-up aside, nothing but the one line may stand.
QT_NOTES = re.compile(r"^QStandardPaths: |^qt\.qpa\.xcb: ")


def tasks_of(uid):
    """The processes and threads the user runs now: what RLIMIT_NPROC counts."""
    count = 0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            for task in os.listdir("/proc/%s/task" % pid):
                if os.stat("/proc/%s/task/%s" % (pid, task)).st_uid == uid:
                    count += 1
        except OSError:
            pass  # gone meanwhile
    return count


def start_up_cases(exe, name, home):
    empty_fonts = os.path.join(home, "fonts.conf")
    with open(empty_fonts, "w") as conf:
        conf.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                   "<fontconfig></fontconfig>\n")
    if os.geteuid() == 0:
        user = pwd.getpwnam("nobody")
        as_user = ["setpriv", "--reuid=%d" % user.pw_uid, "--regid=%d" % user.pw_gid,
                   "--clear-groups"]
        uid = user.pw_uid
        # "nobody" may not reach the build tree (a checkout under /root): it
        # runs a copy from the session's home, which every user can read.
        user_exe = os.path.join(home, os.path.basename(exe))
        shutil.copy2(exe, user_exe)
    else:
        as_user, uid, user_exe = [], os.getuid(), exe
    return [
        ("prlimit --nofile=4", ["prlimit", "--nofile=4", exe], program_env(),
         name + r": too few file descriptors: \d+ free of a limit of 4, the program needs \d+ "
         r"\(raise the limit with ulimit -n\)"),
        ("an empty fontconfig configuration", [exe], program_env(FONTCONFIG_FILE=empty_fonts),
         name + r": no font is installed \(fontconfig finds none\): .*"),
        ("prlimit --nproc (one thread for Qt)",
         as_user + ["prlimit", "--nproc=%d" % (tasks_of(uid) + 2), user_exe], program_env(HOME=home),
         name + r": cannot start: the system refused a thread \(.+\); the user may be at the "
         r"limit of processes \(ulimit -u\)"),
    ]


def message_box(pid):
    """The program's message box on the accessibility bus, or None."""
    import pyatspi
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != pid:
            continue
        for frame in app:
            if frame is not None and frame.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
                return frame
    return None


def alert_text(pid):
    """The text of the program's message box, or None while there is none."""
    import pyatspi
    box = message_box(pid)
    if box is None:
        return None
    labels = [child.name for child in box
              if child is not None and child.getRole() == pyatspi.ROLE_LABEL and child.name]
    return " ".join(labels) or box.name


def press_ok(pid):
    """Presses the message box's OK button as a screen reader would."""
    import pyatspi
    def buttons_under(node):
        for child in node:
            if child is None:
                continue
            if child.getRole() == pyatspi.ROLE_PUSH_BUTTON and child.name.replace("&", "") == "OK":
                yield child
            yield from buttons_under(child)
    buttons = list(buttons_under(message_box(pid)))
    if len(buttons) != 1:
        raise Failure("%d OK buttons in the message box" % len(buttons))
    buttons[0].queryAction().doAction(0)


def sanitized(exe):
    """True for a build with AddressSanitizer or ThreadSanitizer."""
    libs = subprocess.run(["ldd", exe], capture_output=True, text=True).stdout
    return bool(re.search(r"\blib[at]san\.so", libs))


def titled_threads(pid):
    """The program's windows on the screen whose title is "Threads"."""
    found = xdotool("search", "--onlyvisible", "--pid", str(pid), "--name", "^Threads$")
    # The search also matches the class name, which all the windows share.
    return [w for w in found.stdout.split()
            if xdotool("getwindowname", w).stdout.strip() == "Threads"]


def address_space_case(exe):
    """None, or what is wrong when a worker cannot be made for want of
    address space."""
    with Program(exe, accessible=True) as program:
        window = find_window(program.pid, time.monotonic() + 20)
        if window is None:
            return "no control window appeared"
        with open("/proc/%d/status" % program.pid) as status:
            used_kib = int(re.search(r"^VmSize:\s+(\d+) kB", status.read(), re.M).group(1))
        # Room for small allocations, none for a worker's stack.
        limit = (used_kib + (4096 if sanitized(exe) else 512)) * 1024
        subprocess.run(["prlimit", "--pid", str(program.pid), "--as=%d:" % limit], check=True)
        key(window, "Return")
        try:
            text = wait_for("the error message", lambda: (
                program.proc.poll() is None or Failure(
                    "the program ended with code %d" % program.proc.returncode))
                and alert_text(program.pid), timeout=20)
        except Failure as failure:
            return "%s; stderr: %s" % (failure, " | ".join(program.noise()[:10]))
        if not re.fullmatch(r"Thread creation error: .+", text):
            return "the message reads %r" % text
        if sanitized(exe):
            # The box is made; from here on the sanitizer's runtime needs
            # address space of its own (AddressSanitizer keeps freed memory
            # in quarantine, ThreadSanitizer maps more at the exit).
            subprocess.run(["prlimit", "--pid", str(program.pid), "--as=unlimited:"], check=True)
        boxes = [w for w in titled_threads(program.pid) if w != window]
        if len(boxes) != 1:
            return "%d message boxes on the screen" % len(boxes)
        try:
            press_ok(program.pid)
            wait_for("the message box to close",
                     lambda: titled_threads(program.pid) == [window], timeout=20)
        except Failure as failure:
            return str(failure)
        if program.proc.poll() is not None:
            return "the program ended with code %d after OK" % program.proc.returncode
        key(window, "alt+F4")
        try:
            code = program.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            return "the program did not exit after the close"
        noise = program.noise()
        if code != 0 or noise:
            return "exit code %d; stderr: %s" % (code, " | ".join(noise[:10]))
    return None


def main():
    exe = os.path.abspath(sys.argv[1])
    name = re.escape(os.path.basename(exe))
    failures = 0
    with tempfile.TemporaryDirectory() as home:
        os.chmod(home, 0o755)
        cases = start_up_cases(exe, name, home)
        for what, command, env, expected in cases:
            failure = check_refused(command, env, expected, timeout=30, notes=QT_NOTES)
            if failure:
                failures += 1
                print("short: %s: %s" % (what, failure), flush=True)
    failure = address_space_case(exe)
    if failure:
        failures += 1
        print("short: address space after start-up: %s" % failure, flush=True)
    print("short: %d of %d cases as they should be" % (len(cases) + 1 - failures, len(cases) + 1))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
