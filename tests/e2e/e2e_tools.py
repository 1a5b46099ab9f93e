"""What the end-to-end checks share: starting the real program on the X display
they run on (under tests/support/xsession), finding its controls through the
accessibility bus as a screen reader does, reading where its windows and their
frames stand, driving it with xdotool, waiting, and reading the lines of its
lists off the screen."""

import ctypes
import functools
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
    re.compile(r"^threads\.row: "),
]

# The logging rule that has the program tell what its row arranger sees and
# decides (lines "threads.row: …" on stderr).
ROW_LOG = "threads.row.debug=true"

# The designed line height of the lists.
LINE_HEIGHT = 13

# The four windows, the control window first: each one's caption and its
# client width and height as designed, in device-independent pixels.
WINDOWS = (("Threads", 185, 241), ("Thread A", 153, 241), ("Thread B", 153, 241),
           ("Thread C", 154, 240))
# The captions of the four windows, the control window first.
CAPTIONS = tuple(caption for caption, _, _ in WINDOWS)
# The result windows, each with one list.
RESULT_CAPTIONS = CAPTIONS[1:]
# The control window's outer corner as designed, in device-independent pixels.
CONTROL_PLACE = (372, 416)
# N as the program starts: the length of a run started at once.
N = 10


class Failure(Exception):
    pass


def run_checks(main):
    """Runs a check script's main(); a Failure is printed and exits 1."""
    try:
        main()
    except Failure as failure:
        print("FAIL:", failure, file=sys.stderr)
        sys.exit(1)


def check(condition, message):
    """Fails the check with message unless condition holds."""
    if not condition:
        raise Failure(message)


def run(*args):
    """Runs a command to its end; its standard output. Fails where it fails."""
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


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
    is still running. With accessible set, it shows itself on the accessibility
    bus (the session's, which tests/support/xsession starts) as it does to a screen
    reader, so that controls() can find its controls.

    The program runs in a process group of its own. A check may freeze it
    (SIGSTOP), and the kernel sends SIGHUP to a stopped process whose group
    is left orphaned: as the group the check runs in is, when a CTest run
    outlives the shell that started it and that shell ends. The program's own
    group, whose one member has this script for its parent, stays whole as
    long as the script runs."""

    def __init__(self, exe, accessible=False, **env):
        if accessible:
            env.setdefault("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1")
        self.err = tempfile.TemporaryFile(mode="w+")
        self.proc = subprocess.Popen([exe], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self.err, env=program_env(**env), process_group=0)
        self.pid = self.proc.pid

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.err.close()

    def lines(self):
        """The lines on stderr so far."""
        self.err.seek(0)
        return self.err.read().splitlines()

    def row_log(self):
        """What the row arranger has told so far (with ROW_LOG set)."""
        return [line.removeprefix("threads.row: ") for line in self.lines()
                if line.startswith("threads.row: ")]

    def noise(self):
        """The lines on stderr so far that are not Qt's start-up notes."""
        return [line for line in self.lines()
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


def visible_window(caption):
    """The one visible window with this caption; None while there is none (or
    more than one)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{caption}$"],
                           capture_output=True, text=True).stdout.split()
    return int(found[0]) if len(found) == 1 else None


def all_windows():
    """Waits until all four windows are visible; their ids by caption."""
    return wait_for("all four windows", lambda: (
        lambda found: found if all(found.values()) else None)(
            {c: visible_window(c) for c in CAPTIONS}))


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


# ---- Where the windows stand: client areas and frames, in root coordinates.

def window_info(window):
    """A window's figures from xwininfo: the corner of its inside (where its
    own pixels start) on the screen, its size, border width and depth, and its
    root and parent."""
    info = subprocess.run(["xwininfo", "-tree", "-stats", "-id", str(window)], check=True,
                          capture_output=True, text=True).stdout
    field = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))
    window_id = lambda name: int(re.search(rf"{name} window id: (0x[0-9a-f]+)", info).group(1), 16)
    # xwininfo's absolute corner is the outer corner of the window's X border,
    # which managers that do not reparent (bspwm) draw as the frame: the
    # inside starts a border width further in.
    border = field("Border width")
    return {"x": field("Absolute upper-left X") + border,
            "y": field("Absolute upper-left Y") + border,
            "width": field("Width"), "height": field("Height"), "border": border,
            "depth": field("Depth"), "root": window_id("Root"), "parent": window_id("Parent")}


def client(window):
    """The client area of a window on the screen: (x, y, width, height)."""
    info = window_info(window)
    return info["x"], info["y"], info["width"], info["height"]


def client_origin(window):
    return client(window)[:2]


def prop(window, name):
    """A window's property as xprop prints its value; None where it has none."""
    out = subprocess.run(["xprop", "-id", str(window), name], capture_output=True,
                         text=True).stdout
    return None if "not found" in out or "=" not in out else out.split("=", 1)[1].strip()


def frame_extents(window):
    """_NET_FRAME_EXTENTS as (left, right, top, bottom); None where the manager
    has set none."""
    extents = prop(window, "_NET_FRAME_EXTENTS")
    return tuple(int(v) for v in extents.split(",")) if extents else None


def outer(window):
    """The visible frame (x, y, width, height): _NET_FRAME_EXTENTS where the
    manager sets it, else the manager's window that holds the client; of a
    32-bit manager window only its opaque part, the rest being shadow."""
    info = window_info(window)
    x, y, width, height = info["x"], info["y"], info["width"], info["height"]
    extents = frame_extents(window)
    if extents:
        left, right, top, bottom = extents
        return (x - left, y - top, left + width + right, top + height + bottom)
    top_level = window
    while info["parent"] != info["root"]:
        top_level = info["parent"]
        info = window_info(top_level)
    border = info["border"]
    if info["depth"] == 32:
        left, top, right, bottom = opaque_frame(
            top_level, (info["width"], info["height"]),
            (x - info["x"], y - info["y"], width, height))
        return (x - left, y - top, left + width + right, top + height + bottom)
    return (info["x"] - border, info["y"] - border, info["width"] + 2 * border,
            info["height"] + 2 * border)


@functools.cache
def libxcb():
    """libxcb and libc's free, with the prototypes of the calls alpha_line
    makes."""
    xcb = ctypes.CDLL("libxcb.so.1")
    xcb.xcb_connect.restype = ctypes.c_void_p
    xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
    xcb.xcb_get_setup.restype = ctypes.POINTER(ctypes.c_uint8)
    xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]
    xcb.xcb_get_image.restype = ctypes.c_uint
    xcb.xcb_get_image.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_int16,
                                  ctypes.c_int16, ctypes.c_uint16, ctypes.c_uint16,
                                  ctypes.c_uint32]
    xcb.xcb_get_image_reply.restype = ctypes.c_void_p
    xcb.xcb_get_image_reply.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_void_p]
    xcb.xcb_get_image_data.restype = ctypes.POINTER(ctypes.c_uint8)
    xcb.xcb_get_image_data.argtypes = [ctypes.c_void_p]
    xcb.xcb_get_image_data_length.restype = ctypes.c_int
    xcb.xcb_get_image_data_length.argtypes = [ctypes.c_void_p]
    xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
    libc = ctypes.CDLL(None)
    libc.free.argtypes = [ctypes.c_void_p]
    return xcb, libc.free


# The byte of the connection setup that tells the server's image byte order
# (xcb_setup_t: 8 bytes of status and versions, four 32-bit fields, two
# 16-bit ones and two counts before it); 0 is LSBFirst, 1 MSBFirst.
IMAGE_BYTE_ORDER_OFFSET = 30


def alpha_line(window, x, y, width, height):
    """The alpha of each pixel of a one-pixel line of a 32-bit window. Read
    through libxcb, since the command-line tools drop the alpha."""
    xcb, free = libxcb()
    connection = xcb.xcb_connect(None, None)
    try:
        # The pixel is a 32-bit value with the alpha in its high byte, stored
        # in the server's byte order: last of the four bytes on an LSBFirst
        # server, first on an MSBFirst one.
        at = 3 if xcb.xcb_get_setup(connection)[IMAGE_BYTE_ORDER_OFFSET] == 0 else 0
        cookie = xcb.xcb_get_image(connection, 2, window, x, y, width, height, 0xFFFFFFFF)
        reply = xcb.xcb_get_image_reply(connection, cookie, None)
        if not reply:
            raise Failure(f"no image of window {window:#x}")
        try:
            if xcb.xcb_get_image_data_length(reply) < width * height * 4:
                raise Failure(f"image of window {window:#x} not 32 bits a pixel")
            data = xcb.xcb_get_image_data(reply)
            return [data[i * 4 + at] for i in range(width * height)]
        finally:
            free(reply)
    finally:
        xcb.xcb_disconnect(connection)


def opaque_frame(frame, size, client_rect):
    """Left, top, right, bottom of the opaque part of a 32-bit manager window
    around the client (at client_rect inside it), along the lines through the
    client's middle: such a window may draw a translucent shadow (weston's
    does), and the frame a user sees is what is opaque."""
    cx, cy, cw, ch = client_rect
    row = alpha_line(frame, 0, cy + ch // 2, size[0], 1)
    column = alpha_line(frame, cx + cw // 2, 0, 1, size[1])

    def opaque(line, indices):
        count = 0
        for i in indices:
            if line[i] != 255:
                break
            count += 1
        return count
    return (opaque(row, range(cx - 1, -1, -1)), opaque(column, range(cy - 1, -1, -1)),
            opaque(row, range(cx + cw, size[0])), opaque(column, range(cy + ch, size[1])))


# ---- The controls, as the accessibility bus shows them.

# How the controls the checks press or read are named on the bus: the role and
# name of each, under its window; an arrow under its spin button.
N_SPIN, T_SPIN = "Количество элементов массива", "Интервал создания элементов"
DOWN, UP = "Уменьшить", "Увеличить"
START_NAME, STOP_NAME = "Запуск потоков", "Завершение потоков"


class Controls:
    """Where the controls stand in their windows' client areas, in the
    screen's pixels, as the program tells a screen reader: the Start and Stop
    buttons' centres, the arrows' centres of N and T (left, right), and each
    result window's list (left, top, width, height). A control keeps its place
    in its window, so what one process showed holds for the next one of the
    same build."""

    def __init__(self, places):
        # (caption, role, name[, role, name of a part]) → (left, top, width, height)
        self.places = places
        self.start = self.centre("Threads", "push button", START_NAME)
        self.stop = self.centre("Threads", "push button", STOP_NAME)
        self.n_arrows = tuple(self.centre("Threads", "spin button", N_SPIN, "push button", arrow)
                              for arrow in (DOWN, UP))
        self.t_arrows = tuple(self.centre("Threads", "spin button", T_SPIN, "push button", arrow)
                              for arrow in (DOWN, UP))
        self.lists = {c: self.rect(c, "list") for c in RESULT_CAPTIONS}
        # The label that shows N, whatever it reads.
        self.n_label = self.rect("Threads", "label", next(
            key[2] for key in places if key[:2] == ("Threads", "label") and key[2].startswith("N = ")))

    def rect(self, caption, *path):
        """The rectangle of the one control found by path: its role and name
        in the window (the name may be left out where the role is unique),
        then, for a part of it, the part's name."""
        found = [place for key, place in self.places.items()
                 if key[0] == caption and key[1:1 + len(path)] == path]
        if len(found) != 1:
            raise Failure(f"{len(found)} controls in {caption!r} match {path!r}: "
                          f"{sorted(k for k in self.places if k[0] == caption)}")
        return found[0]

    def centre(self, caption, *path):
        left, top, width, height = self.rect(caption, *path)
        return (left + width // 2, top + height // 2)


def _applications(pid):
    """The applications of process pid on the accessibility bus: one once the
    program shows itself there."""
    import pyatspi  # only where a check reads the bus: it needs it

    return [a for a in pyatspi.Registry.getDesktop(0)
            if a is not None and a.get_process_id() == pid]


def _application(pid):
    """The one application of process pid on the accessibility bus."""
    apps = _applications(pid)
    if len(apps) != 1:
        raise Failure(f"{len(apps)} applications of process {pid} on the accessibility bus")
    return apps[0]


def _frames(app):
    """An application's windows on the accessibility bus: {caption: frame}."""
    import pyatspi

    return {f.name: f for f in app if f is not None and f.getRole() == pyatspi.ROLE_FRAME}


def _accessible_places(pid):
    """The places of the controls of the program pid on the accessibility bus,
    in its windows' client areas, in the units the bus tells them; and the
    control window's width in those units. None until all four windows are
    there."""
    import pyatspi  # only where a check finds controls: it needs the bus

    apps = _applications(pid)
    if len(apps) != 1:
        return None
    frames = _frames(apps[0])
    if not all(c in frames for c in CAPTIONS):
        return None

    def extents(node):
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    places = {}
    for caption in CAPTIONS:
        frame = frames[caption]
        corner = extents(frame)

        def walk(node, key):
            """Each control under node, keyed by its window, its role and name,
            and for an arrow also its spin button's."""
            for child in node:
                if child is None:
                    continue
                path = key + (child.getRoleName(), child.name.strip())
                x, y, width, height = extents(child)
                places[path] = (x - corner[0], y - corner[1], width, height)
                if child.getRole() == pyatspi.ROLE_SPIN_BUTTON:
                    walk(child, path)
                elif child.getRole() != pyatspi.ROLE_LIST:  # not the lines
                    walk(child, key)
        walk(frame, (caption,))
        # The window may move meanwhile (a manager places it): read again.
        if extents(frame) != corner:
            return None
        if caption == "Threads":
            control_width = corner[2]
    return places, control_width


def list_lengths(pid):
    """How many lines each result window's list holds, as the program tells a
    screen reader: {caption: count}."""
    import pyatspi

    frames = _frames(_application(pid))

    def length(node):
        for child in node:
            if child is None:
                continue
            if child.getRole() == pyatspi.ROLE_LIST:
                return child.childCount
            found = length(child)
            if found is not None:
                return found
        return None
    return {c: length(frames[c]) if c in frames else None for c in RESULT_CAPTIONS}


def label_text(pid, caption, prefix):
    """The text of the label in the window caption that starts with prefix,
    as the program tells a screen reader now; None where there is none."""
    import pyatspi

    def find(node):
        for child in node:
            if child is None:
                continue
            if child.getRole() == pyatspi.ROLE_LABEL and child.name.strip().startswith(prefix):
                return child.name.strip()
            found = find(child)
            if found is not None:
                return found
        return None
    frame = _frames(_application(pid)).get(caption)
    return find(frame) if frame is not None else None


def controls(program, timeout=TIMEOUT):
    """The Controls of a Program started with accessible=True, read once its
    control window is on the screen."""
    window = wait_for("the control window", lambda: find_window(
        program.pid, time.monotonic() + 1), timeout)

    def located():
        if program.proc.poll() is not None:
            raise Failure(f"the program ended with code {program.proc.returncode}")
        return _accessible_places(program.pid)
    places, width = wait_for("the program's windows on the accessibility bus", located, timeout)
    # The bus may tell places in units of the program (a scaled screen, where
    # Qt scales), not in the screen's pixels: the control window's width on
    # the screen gives the ratio.
    ratio = client(window)[2] / width
    return Controls({path: tuple(round(v * ratio) for v in place)
                     for path, place in places.items()})


def locate(exe, **env):
    """The Controls of the program exe, read from a start of its own for the
    checks that start it many times: each of those then starts as it would
    for a user without a screen reader."""
    with Program(exe, accessible=True, **env) as program:
        return controls(program)


def screen_env():
    """The environment that reaches the screen the user sees: in a Wayland
    session (tests/support/xsession with weston) the display weston draws on, since
    Xwayland's own root window holds no image."""
    display = os.environ.get("THREADS_OUTER_DISPLAY")
    return dict(os.environ, DISPLAY=display) if display else None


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


def text_lines(origin, rect, scale=1.0, window=None):
    """How many lines of dark text stand in the list at rect (left, top,
    width, height: Controls.lists) in the client area that starts at origin on
    the screen, on a screen that shows the designed pixels scale times as
    large; or, given the window, in the window's own image, whatever the
    screen shows."""
    left, top, width, height = rect
    inset_x, inset_y = round(3 * scale), round(2 * scale)
    x, y = left + inset_x, top + inset_y
    if window is None:
        x, y, window = origin[0] + x, origin[1] + y, "root"
    pixels = grab(x, y, width - 2 * inset_x, height - 2 * inset_y, window)
    dark = [any(sum(p) < 300 for p in row) for row in pixels]
    # Line k stands from k * line on, at a fractional scale a fraction of a
    # pixel off the grid (16.25 pixels apart at 1.25); it counts where dark
    # pixels stand in the middle half of its height, which its text crosses
    # and its neighbours' text never reaches, wherever the rounding puts it.
    line = LINE_HEIGHT * scale
    lines = 0
    k = 0
    while round((k + 0.75) * line) <= len(dark):
        if any(dark[round((k + 0.25) * line):round((k + 0.75) * line)]):
            lines += 1
        k += 1
    return lines
