"""A program of this tree as a person starts it: no --automation, so its web views
handle the focus as they do for a user, with keys and pointer presses that come
through the X server (XTEST, by xdotool) and pictures of its windows taken from the
X server. No WebDriver is involved: a test judges by what the service is asked
(Session.requests), by what the window shows (shot) or by the program's output.

    import desktop
    p = desktop.Desktop(OPTS.app, service=[OPTS.service, "--demo"])
    main = p.window("Stowline")     # the X window of that title, brought forward
    p.keys("Tab", "shift+Tab", "Return")
    p.type("some text")
    p.click(main, 120, 40)          # a pointer press inside the window
    picture = p.shot(main)          # a PIL image of the window's inside
    p.s.requests("POST", "/api/v1/extension-sdk")
    p.gtk_criticals()               # lines of GTK/GLib criticals on its output so far
    p.close()

The display is the one session.main() sets up, with openbox as window manager.
"""

import os
import subprocess
import time
import unittest

from PIL import ImageChops, ImageGrab

import session


def xdotool(*args, check=True):
    done = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=30)
    if check and done.returncode != 0:
        raise AssertionError(f"xdotool {' '.join(map(str, args))}: {done.stderr.strip()}")
    return done.stdout


class Desktop:
    """One program, started plainly through session.Session's launcher (its own profile
    folder, optionally beside a simulated service: self.s)."""

    def __init__(self, app, service=None, prefix="korvo-desktop-", args=(), prepare=None):
        """`prepare(session)` as session.Session has it: runs before the program starts."""
        self.process = None
        self._ended_err = None

        def start(launcher, env):
            return subprocess.Popen([launcher, *args], env=env)

        self.s = session.Session(app, start, service=service, prefix=prefix, prepare=prepare)
        self.process = self.s.driver

    def windows(self, title):
        """The ids of the program's visible top-level windows named `title`."""
        return [int(w) for w in xdotool("search", "--all", "--onlyvisible", "--pid", self.process.pid, "--name",
                                        f"^{title}$", check=False).split()]

    def window(self, title, timeout=30):
        """The program's visible top-level window named `title`, made the active one;
        its X window id."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.windows(title)
            if found:
                self.activate(found[-1])
                return found[-1]
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended ({self.process.returncode}): {self.s.output()}")
            time.sleep(0.1)
        raise AssertionError(f"no window {title!r} within {timeout} s")

    def gone(self, title, timeout=10):
        """Waits until the program has no visible window named `title`; whether it has none."""
        deadline = time.time() + timeout
        while self.windows(title) and time.time() < deadline:
            time.sleep(0.1)
        return not self.windows(title)

    def loaded(self, title, method, path, timeout=60, picture=None):
        """The window named `title` (see window()) once its page has asked the service
        for its data (a `method` request for `path`) and the window has settled; its id
        and its picture then (saved at `picture` when given)."""
        wid = self.window(title, timeout)
        if not self.wait_requests(method, path, 1, timeout):
            raise AssertionError(f"window {title!r} never asked for {method} {path}")
        return wid, self.settled(wid, quiet=0.5, path=picture)

    def activate(self, wid):
        """Asks the window manager to make `wid` the active window and waits until it is."""
        xdotool("windowactivate", "--sync", wid, check=False)
        deadline = time.time() + 10
        while time.time() < deadline:
            if xdotool("getactivewindow", check=False).strip() == str(wid):
                return
            time.sleep(0.05)
        raise AssertionError(f"window {wid} never became active")

    def active_window(self):
        out = xdotool("getactivewindow", check=False).strip()
        return int(out) if out else None

    def keys(self, *keys, pause=0.15):
        """Presses each key (xdotool names: "Tab", "shift+Tab", "Return", "space",
        "Escape") on the active window, one after the other."""
        for key in keys:
            xdotool("key", key)
            time.sleep(pause)

    def quick_keys(self, *keys, delay_ms=5):
        """Presses the keys `delay_ms` apart, as a key held down repeats them."""
        xdotool("key", "--delay", delay_ms, *keys)
        time.sleep(0.15)

    def type(self, text):
        xdotool("type", "--delay", 30, text)
        time.sleep(0.15)

    def geometry(self, wid):
        """(x, y, width, height) of the inside of `wid` on the screen."""
        values = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", wid).split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def click(self, wid, x, y):
        """A pointer press at (x, y) inside `wid`."""
        xdotool("mousemove", "--window", wid, x, y)
        xdotool("click", 1)
        time.sleep(0.15)

    def shot(self, wid, path=None, box=None):
        """What the inside of `wid` shows now, or its part `box` (left, top, right, bottom)
        when given, as a PIL image; saved at `path` when given."""
        picture = self.shot_around([wid])
        return _saved(picture.crop(box) if box else picture, path)

    def shot_around(self, wids, margin=0, path=None):
        """What the screen shows now in the box holding the windows `wids` (a program's
        window and a menu of it, which lies partly outside where it has no room inside),
        widened by `margin` on each side; saved at `path` when given."""
        boxes = [(x, y, x + w, y + h) for x, y, w, h in map(self.geometry, wids)]
        box = (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes))
        if margin:
            width, height = map(int, xdotool("getdisplaygeometry").split())
            box = (max(0, box[0] - margin), max(0, box[1] - margin), min(width, box[2] + margin),
                   min(height, box[3] + margin))
        return _saved(ImageGrab.grab(bbox=box, xdisplay=os.environ.get("DISPLAY")), path)

    def settled(self, wid, timeout=5, quiet=0.3, path=None, box=None):
        """The window's picture (its part `box` when given, see shot) once it has not
        changed for `quiet` seconds (animations and transitions over), or after `timeout`
        seconds; saved at `path` when given."""
        deadline = time.time() + timeout
        before = self.shot(wid, box=box)
        still_since = time.time()
        while time.time() < deadline:
            time.sleep(0.05)
            now = self.shot(wid, box=box)
            if ImageChops.difference(before.convert("RGB"), now.convert("RGB")).getbbox():
                before, still_since = now, time.time()
            elif time.time() - still_since >= quiet:
                break
        return _saved(before, path)

    def changed(self, wid, before, timeout=10, path=None, box=None):
        """The window's picture (its part `box` when given, see shot) once it differs from
        `before` (a key's effect, which a loaded machine may draw late) and has settled
        again, or as it is after `timeout` seconds; saved at `path` when given."""
        deadline = time.time() + timeout
        while time.time() < deadline and changed_box(before, self.shot(wid, box=box)) is None:
            time.sleep(0.05)
        return self.settled(wid, path=path, box=box)

    def right_click(self, wid, x, y):
        """A press of the pointer's right button at (x, y) inside `wid`."""
        xdotool("mousemove", "--window", wid, x, y)
        xdotool("click", 3)

    def menus(self):
        """The program's menus open now, as X window ids. GTK shows a menu in a window of
        its own, of the type _NET_WM_WINDOW_TYPE_POPUP_MENU, mapped while it is open."""
        found = []
        for wid in xdotool("search", "--all", "--onlyvisible", "--pid", self.process.pid, "", check=False).split():
            kind = subprocess.run(["xprop", "-id", wid, "_NET_WM_WINDOW_TYPE"], capture_output=True, text=True,
                                  timeout=30).stdout
            if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in kind:
                found.append(int(wid))
        return found

    def menu_opened(self, timeout=10):
        """Waits until the program has a menu open; its id, or None when none opened."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.menus()
            if found:
                return found[-1]
            time.sleep(0.05)
        return None

    def menu_by_right_click(self, wid, x, y, path=None):
        """Right-clicks at (x, y) inside `wid` and waits for the menu that opens; its
        picture with the window's (saved at `path` when given), once drawn, or None when
        none opened. Escape closes it again."""
        self.right_click(wid, x, y)
        menu = self.menu_opened()
        if menu is None:
            return None
        self.settled(menu)
        picture = self.shot_around([wid, menu], path=path)
        if not self.close_menus():
            raise AssertionError("Escape left the menu open")
        return picture

    def close_menus(self):
        """Escape to an open menu; waits until none is open. Whether none is."""
        if self.menus():
            xdotool("key", "Escape")
        deadline = time.time() + 10
        while self.menus() and time.time() < deadline:
            time.sleep(0.05)
        return not self.menus()

    def menus_asked_for(self, wid, x, y, path=None, box=None):
        """Asks for a context menu in `wid` over its point (x, y) each way a person does:
        the Menu key, Shift+F10, and a right-click there (its picture saved at `path`,
        with room around the window for a menu). Answers what went wrong, by way: "a menu
        opened" (closed again before the next way), or "the page took no Tab". Where
        something else in the window moves meanwhile (a progress bar), `box` is the part
        of it (see shot) that shows where the Tabs take the focus.

        No time is waited for to prove that no menu opened. Each request is followed by
        Tab, and the menus are counted once the page has drawn the Tab's effect (the focus
        moved on, with its ring): an open menu holds the keyboard, so the Tab would have
        gone to it, and the engine hands on the request of a key, or of a press (the
        pointer already stands at (x, y), so no move of it holds the press back), before
        it takes the next key. A menu asked for is open by the time the Tab's ring shows.
        The Tabs must move the focus somewhere new each time (from nothing focused, on
        through the window's first controls, none of them a text field)."""
        self.activate(wid)
        xdotool("mousemove", "--window", wid, x, y)
        wrong = {}
        for way in ("Menu", "shift+F10", "right-click"):
            before = self.settled(wid, box=box)
            xdotool(*(("click", 3) if way == "right-click" else ("key", way)))
            xdotool("key", "Tab")
            after = self.changed(wid, before, box=box)
            if way == "right-click" and path:
                self.shot_around([wid], margin=150, path=path)
            if self.menus():
                wrong[way] = "a menu opened"
                self.close_menus()
            elif changed_box(before, after) is None:
                wrong[way] = "the page took no Tab"
        return wrong

    def wait_requests(self, method, path, count, timeout=10):
        """Waits until the service has had `count` `method` requests for `path`; whether
        it has."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.s.requests(method, path) >= count:
                return True
            time.sleep(0.05)
        return False

    def gtk_criticals(self):
        """The lines of the program's standard error so far that report a critical of
        GTK, GDK, GLib or WebKit ("Gtk-CRITICAL **: ..."): a widget used in a state it
        does not allow. Read while the program runs, or after close() (the output as it
        ended)."""
        err = self._ended_err if self._ended_err is not None else self.s.output()[1]
        return [line for line in err.splitlines() if "-CRITICAL **" in line]

    def close(self):
        def stop(process):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(10)
            # The output goes with the profile folder; what the program wrote up to its
            # end stays readable.
            self._ended_err = self.s.output()[1]

        self.s.close(stop)


def start(app, title, ready, service=None, prefix="korvo-desktop-", picture=None, prepare=None):
    """A Desktop of `app` (`prepare` as there) once its window `title` has loaded (a
    `ready` request, a (method, path) pair, see Desktop.loaded); the Desktop, the
    window's id and its picture. The program is closed again when it never gets there."""
    p = Desktop(app, service=service, prefix=prefix, prepare=prepare)
    try:
        return (p, *p.loaded(title, *ready, picture=picture))
    except BaseException:
        p.close()
        raise


class ProgramCase(unittest.TestCase):
    """Tests that each have a program and a service of their own, just started by the
    class's start_program() (a Desktop, its window's id and its picture, as start()
    answers): nothing focused, the service's data as it comes. A test sets up the
    window it needs from there, so a failure tells of its own fault and leaves nothing
    behind for the tests after it. Once a test has ended its program is closed, and it
    must have reported no critical of GTK, also while closing."""

    # The folder a test's named pictures are saved in; the suite sets it.
    screenshots = None

    def start_program(self):
        raise NotImplementedError

    def picture_path(self, name):
        """Where the picture named `name` is saved (None without a name)."""
        return name and os.path.join(self.screenshots, name + ".png")

    def setUp(self):
        self.p, self.win, self.unfocused = self.start_program()

    def tearDown(self):
        # Once: a restart that failed to start the program leaves nothing to close.
        p, self.p = self.p, None
        if p:
            p.close()
            self.assertEqual(p.gtk_criticals(), [], "the program reported criticals of GTK")

    def restart(self):
        """The program closed (its output checked) and started anew: a test's next case
        starts from the window as it starts, as the first did."""
        self.tearDown()
        self.setUp()


def _saved(picture, path):
    """`picture`, saved at `path` first when given."""
    if path:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        picture.save(path)
    return picture


def changed_mask(before, after, threshold=24):
    """A picture, white where two pictures of one window differ by more than
    `threshold` in a colour channel (smoothing of edges shifts some by a step or two)."""
    diff = ImageChops.difference(before.convert("RGB"), after.convert("RGB"))
    channels = [c.point(lambda v: 255 if v > threshold else 0) for c in diff.split()]
    return ImageChops.lighter(ImageChops.lighter(channels[0], channels[1]), channels[2])


def changed_box(before, after):
    """The smallest box (left, top, right, bottom) holding every pixel that differs
    between two pictures of one window, or None."""
    return changed_mask(before, after).getbbox()


def _runs(values, gap):
    """Runs of numbers, a new one where two neighbours lie more than `gap` apart."""
    runs = []
    for v in values:
        if runs and v - runs[-1][1] <= gap:
            runs[-1][1] = v
        else:
            runs.append([v, v])
    return runs


def changed_boxes(before, after, gap=4):
    """The boxes of the separate places where two pictures differ (each focus ring
    that came or went, say), top to bottom, then left to right."""
    mask = changed_mask(before, after)
    width, height = mask.size
    rows = [y for y in range(height) if mask.crop((0, y, width, y + 1)).getbbox()]
    boxes = []
    for top, bottom in _runs(rows, gap):
        band = mask.crop((0, top, width, bottom + 1))
        columns = [x for x in range(width) if band.crop((x, 0, x + 1, bottom + 1 - top)).getbbox()]
        for left, right in _runs(columns, gap):
            box = mask.crop((left, top, right + 1, bottom + 1)).getbbox()
            boxes.append((left + box[0], top + box[1], left + box[2], top + box[3]))
    return boxes


def _distance(a, b):
    return max(abs(x - y) for x, y in zip(a[:3], b[:3]))


def ring_stands_apart(before, after, box):
    """Whether the focus ring that appeared in `box` (a changed place, from changed_boxes)
    can be told from the control it surrounds and from what lies around it. Across the
    ring's left side, at its middle: the ring's colour differs from the surroundings,
    then comes a narrow gap of the surroundings, then the control's edge (its outline
    or fill), unchanged. A ring of the control's own colour next to its fill, or one
    that only thickens its outline, has no such gap. Gives a description of what was
    seen, too."""
    mask = changed_mask(before, after)
    rgb = after.convert("RGB")
    left, top, right, bottom = box
    y = (top + bottom) // 2
    outside = rgb.getpixel((max(left - 2, 0), y))
    x = left
    while x < right and mask.getpixel((x, y)):
        x += 1
    ring_end = x
    while x < right and not mask.getpixel((x, y)) and _distance(rgb.getpixel((x, y)), outside) <= 24:
        x += 1
    gap = x - ring_end
    ring = rgb.getpixel((left, y))
    edge = rgb.getpixel((x, y)) if x < right else None
    seen = f"surroundings {outside}, ring {ring} ({ring_end - left} px), gap {gap} px, then {edge}"
    apart = ring_end > left and _distance(ring, outside) > 60 and 1 <= gap <= 5 and edge is not None
    return apart, seen


def ring_inside(before, after):
    """Whether the focus ring that appeared between two pictures of a window (the
    largest place where they differ) is drawn whole and inside it: a frame with four
    sides, none on the window's edge (a ring cut by the edge leaves a side or two, or
    lies on the border). Gives a description of what was seen, too."""
    mask = changed_mask(before, after)
    width, height = mask.size
    boxes = changed_boxes(before, after)
    if not boxes:
        return False, "no ring"
    box = max(boxes, key=lambda b: (b[2] - b[0]) * (b[3] - b[1]))
    left, top, right, bottom = box

    def share(x0, y0, x1, y1):
        part = mask.crop((x0, y0, x1, y1))
        return sum(1 for v in part.getdata() if v) / max(1, part.size[0] * part.size[1])

    sides = {"top": share(left, top, right, top + 1), "bottom": share(left, bottom - 1, right, bottom),
             "left": share(left, top, left + 1, bottom), "right": share(right - 1, top, right, bottom)}
    seen = f"box {box} in {width}x{height}, sides drawn {({k: round(v, 2) for k, v in sides.items()})}"
    whole = right - left > 8 and bottom - top > 8 and all(v >= 0.5 for v in sides.values())
    return whole and left > 0 and top > 0 and right < width and bottom < height, seen
