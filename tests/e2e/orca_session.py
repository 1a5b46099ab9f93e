"""Runs Debian's Orca screen reader headless beside the program under test, on
the X display and the session bus of tests/support/xsession, and reads what it spoke.

Orca speaks through speech-dispatcher with its dummy output module (no audio
device needed), in a home of its own: fresh settings, as for a new user. What
it sends to speech is read back from its debug file, one "SPEECH OUTPUT" line
per utterance; an orca-customizations.py in that home makes Orca write the file
line by line, so it can be read while Orca runs.

The session's accessibility status is set as a desktop sets it when its screen
reader is on (org.a11y.Status IsEnabled and ScreenReaderEnabled), and the
program is started with no Qt variable of its own."""

import contextlib
import gettext
import os
import re
import shutil
import subprocess
import tempfile
import time

import e2e_tools
from e2e_tools import Failure

CUSTOMIZATIONS = """\
import orca.debug
if orca.debug.debugFile:
    orca.debug.debugFile.reconfigure(line_buffering=True)
"""

SPEECHD_CONF = """\
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
AudioOutputMethod "libao"
LogLevel 1
"""

# "12:34:56.789012 - SPEECH OUTPUT: 'text'" and the voice after it.
SPOKEN = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*)'(?: voice=\w+)?(?:\{.*\}|ACSS.*|)$")


def now():
    """Seconds since midnight, local time: the clock of Orca's stamps."""
    t = time.time()
    lt = time.localtime(t)
    return lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec + (t % 1)


def end(proc, grace):
    """Ends a process we started: SIGTERM, SIGKILL after grace seconds; waits
    for it, so that its returncode tells how it ended."""
    proc.terminate()
    try:
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def set_status(enabled):
    """Turns the session's accessibility on or off as a desktop does: the bus
    of org.a11y.Bus is started if need be, and both properties are set."""
    value = "true" if enabled else "false"
    for prop in ("IsEnabled", "ScreenReaderEnabled"):
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                        "--object-path", "/org/a11y/bus", "--method",
                        "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", prop,
                        f"<{value}>"], check=True, stdout=subprocess.DEVNULL, timeout=20)


@contextlib.contextmanager
def started_program(exe, reader_on, **popen):
    """The program started as a desktop starts it, the session's accessibility
    status told first: a screen reader on (reader_on), or none yet. Yields its
    process; on leaving, ends it (SIGTERM, SIGKILL after 10 s) and waits for
    it, so that its returncode tells how it ended. popen: Popen's own
    arguments (where its output goes)."""
    set_status(reader_on)
    program = subprocess.Popen([exe], env=program_env(), **popen)
    try:
        yield program
    finally:
        end(program, 10)


def reader_on_later():
    """Turns the session's screen reader on as a user does once the program
    runs: after its control window is up and it has had a second to settle
    with nobody listening."""
    subprocess.run(["xdotool", "search", "--sync", "--name", "^Threads$"], check=True,
                   stdout=subprocess.DEVNULL, timeout=e2e_tools.TIMEOUT)
    time.sleep(1)
    set_status(True)


def other_orcas():
    """The Orca processes this user runs, as Orca itself finds them."""
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                           stdout=subprocess.PIPE, text=True)
    return found.stdout.split()


def program_env():
    """The program's environment: the session's, with no Qt variable."""
    env = e2e_tools.program_env()
    for name in list(env):
        if name.startswith("QT_") or name == "NO_AT_BRIDGE":
            del env[name]
    return env


class Orca:
    """Orca, started in a home of its own; stopped and its home removed on exit."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="orca-")
        self.debug = os.path.join(self.home, "debug.out")
        data = os.path.join(self.home, ".local", "share")
        config = os.path.join(self.home, ".config")
        runtime = os.path.join(self.home, "run")
        os.makedirs(os.path.join(data, "orca"))
        os.makedirs(os.path.join(config, "speech-dispatcher"))
        os.makedirs(runtime, mode=0o700)
        with open(os.path.join(data, "orca", "orca-customizations.py"), "w") as f:
            f.write(CUSTOMIZATIONS)
        with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as f:
            f.write(SPEECHD_CONF)
        env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
        env.update(HOME=self.home, XDG_DATA_HOME=data, XDG_CONFIG_HOME=config,
                   XDG_RUNTIME_DIR=runtime)
        self.log = open(os.path.join(self.home, "orca.log"), "w")
        # speech-dispatcher of its own, in the foreground, so that it is ours to
        # stop; Orca finds it by its socket.
        socket = os.path.join(runtime, "speechd.sock")
        env["SPEECHD_ADDRESS"] = f"unix_socket:{socket}"
        self.speechd = subprocess.Popen(
            ["speech-dispatcher", "--run-single", "--timeout", "0",
             "--communication-method", "unix_socket", "--socket-path", socket,
             "--config-dir", os.path.join(config, "speech-dispatcher"), "--log-dir", self.home],
            env=env, stdout=self.log, stderr=self.log)
        e2e_tools.wait_for("speech-dispatcher's socket", lambda: os.path.exists(socket), 20)
        # Orca runs once per user: it refuses to start beside another one (and
        # its --replace would end the user's own). Another test's Orca is
        # waited for.
        e2e_tools.wait_for("no other Orca of this user to run", lambda: not other_orcas(), 180)
        self.proc = subprocess.Popen(["orca", "--debug", "--debug-file", self.debug],
                                     env=env, stdout=self.log, stderr=self.log,
                                     stdin=subprocess.DEVNULL)
        self.seen = 0

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()

    def stop(self):
        for proc in (self.proc, self.speechd):
            if proc.poll() is None:
                end(proc, 5)
        self.log.close()
        if os.environ.get("THREADS_KEEP_ORCA"):
            print(f"orca: home kept in {self.home}", flush=True)
        else:
            shutil.rmtree(self.home, ignore_errors=True)

    def spoken(self):
        """Every utterance so far, as (seconds since midnight, local time, as
        Orca stamped it, text)."""
        if self.proc.poll() is not None:
            raise Failure(f"orca ended with code {self.proc.returncode}")
        try:
            with open(self.debug, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except FileNotFoundError:
            return []
        out = []
        for line in text.splitlines():
            m = SPOKEN.match(line)
            if m:
                h, mi, sec, said = m.groups()
                out.append((int(h) * 3600 + int(mi) * 60 + float(sec), said))
        return out

    def ready(self):
        """Orca has started and said its welcome, in the session's language."""
        welcome = gettext.translation("orca", fallback=True).gettext("Screen reader on.")
        return any(welcome.rstrip(".") in t for _, t in self.spoken())

    def mark(self):
        """Where the next new() starts."""
        self.seen = len(self.spoken())

    def new(self):
        """What was spoken since the last mark(), the texts only."""
        return [t for _, t in self.spoken()[self.seen:]]
