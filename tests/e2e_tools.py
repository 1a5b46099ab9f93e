"""What the end-to-end checks share: starting the real program on the X display
they run on (under tests/xsession), driving it with xdotool, waiting, and
reading the lines of its lists off the screen."""

import os
import re
import subprocess
import sys
import tempfile
import time

TIMEOUT = 20.0

# Qt's own notes at start-up on a bare X session; anything else fails.
ALLOWED_STDERR = [
    re.compile(r"^QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '[^']*'$"),
    re.compile(r"^QStandardPaths: runtime directory '[^']*' is not owned by UID \d+"),
    re.compile(r"^qt\.qpa\.xcb: "),
]

# Arrow centres in the control window's client area (left, right arrow), and
# the Start button's centre.
N_ARROWS = ((16, 30), (41, 30))
T_ARROWS = ((16, 86), (41, 86))
START = (92, 180)

# The lists inside their windows' client areas (left, top, width, height) and
# the designed line height.
LISTS = {"Thread A": (8, 16, 137, 217), "Thread B": (8, 16, 137, 217),
         "Thread C": (8, 81, 137, 153)}
LINE_HEIGHT = 13


class Failure(Exception):
    pass


def run_checks(main):
    """Runs a check script's main(); a Failure is printed and exits 1."""
    try:
        main()
    except Failure as failure:
        print("FAIL:", failure, file=sys.stderr)
        sys.exit(1)


def wait_for(what, probe, timeout=TIMEOUT, between=None):
    """Polls probe() until it returns something true; fails after timeout.
    between() runs after each try that is not yet true."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            last = probe()
        except Exception as error:  # a window or an object may go meanwhile
            last = error
        if last and not isinstance(last, Exception):
            return last
        if time.monotonic() >= deadline:
            raise Failure(f"timed out waiting for {what} (last seen: {last!r})")
        if between:
            between()
        time.sleep(0.05)


def program_env(**extra):
    """The environment for the program: a real X window, whatever ctest set."""
    env = dict(os.environ, **extra)
    env.pop("QT_QPA_PLATFORM", None)
    return env


class Program:
    """The program under test, its stderr kept in a file; killed on exit if it
    is still running."""

    def __init__(self, exe, **env):
        self.err = tempfile.TemporaryFile(mode="w+")
        self.proc = subprocess.Popen([exe], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self.err, env=program_env(**env))
        self.pid = self.proc.pid

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.err.close()

    def noise(self):
        """The lines on stderr so far that are not Qt's start-up notes."""
        self.err.seek(0)
        return [line for line in self.err.read().splitlines()
                if line and not any(p.search(line) for p in ALLOWED_STDERR)]


def xdotool(*args, timeout=10):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True,
                          timeout=timeout, check=False)


def find_window(pid, deadline, caption="Threads"):
    while time.monotonic() < deadline:
        found = xdotool("search", "--onlyvisible", "--pid", str(pid), "--name", f"^{caption}$")
        for window in found.stdout.split():
            # The search also matches the class name, which all four share.
            if xdotool("getwindowname", window).stdout.strip() == caption:
                return window
        time.sleep(0.02)
    return None


def click(window, point, times):
    if times <= 0:
        return
    xdotool("mousemove", "--window", window, str(point[0]), str(point[1]))
    xdotool("click", "--repeat", str(times), "--delay", "8", "1", timeout=30)


def activate(window, timeout=2.0, settle=0.03):
    """Makes window the active one, as a user's click on it would, and waits
    until it is and has stayed so for settle seconds: a window the program
    activated a moment before may still be taking the focus."""
    def active():
        return xdotool("getactivewindow").stdout.strip() == str(window)

    deadline = time.monotonic() + timeout
    while True:
        xdotool("windowactivate", "--sync", window)
        if active():
            time.sleep(settle)
            if active() or time.monotonic() > deadline:
                return
        elif time.monotonic() > deadline:
            return


def key(window, name):
    activate(window)
    xdotool("key", "--clearmodifiers", name)


def client_origin(window):
    info = subprocess.run(["xwininfo", "-id", str(window)], check=True, capture_output=True,
                          text=True).stdout
    field = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))
    return field("Absolute upper-left X"), field("Absolute upper-left Y")


def screen_env():
    """The environment that reaches the screen the user sees: in a Wayland
    session (tests/xsession with weston) the display weston draws on, since
    Xwayland's own root window holds no image."""
    outer = os.environ.get("THREADS_OUTER_DISPLAY")
    return dict(os.environ, DISPLAY=outer) if outer else None


def grab(x, y, width, height, window="root"):
    """The pixels in a rectangle, as rows of (r, g, b): of the screen, or of
    the window's own image (x, y in its client area)."""
    ppm = subprocess.run(["import", "-window", str(window), "-crop", f"{width}x{height}+{x}+{y}",
                          "+repage", "-depth", "8", "ppm:-"],
                         check=True, capture_output=True,
                         env=screen_env() if window == "root" else None).stdout
    fields = ppm.split(maxsplit=4)
    if fields[0] != b"P6":
        raise Failure("import gave no binary PPM")
    w, h, data = int(fields[1]), int(fields[2]), fields[4]
    return [[tuple(data[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)]
            for r in range(h)]


def text_lines(origin, caption, scale=1.0, window=None):
    """How many lines of dark text stand in the list of the result window
    whose client area starts at origin on the screen, on a screen that shows
    the designed pixels scale times as large; or, given the window, in the
    window's own image, whatever the screen shows."""
    left, top, width, height = (round(v * scale) for v in LISTS[caption])
    inset_x, inset_y = round(3 * scale), round(2 * scale)
    x, y = left + inset_x, top + inset_y
    if window is None:
        x, y, window = origin[0] + x, origin[1] + y, "root"
    pixels = grab(x, y, width - 2 * inset_x, height - 2 * inset_y, window)
    dark = [any(sum(p) < 300 for p in row) for row in pixels]
    line = round(LINE_HEIGHT * scale)
    lines = 0
    for band in range(0, len(dark) - line + 1, line):
        if any(dark[band:band + line]):
            lines += 1
    return lines
