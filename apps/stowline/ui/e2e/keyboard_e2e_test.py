#!/usr/bin/env python3
"""End-to-end tests of stowline for a keyboard user on a desktop with a window manager:
the tabs and the focus ring, the modal boxes holding the keyboard, and the repository
window kept in front of the window it dims. The real program under Xvfb with openbox
(tools/e2e/session.py starts it), driven through WebKitWebDriver with selenium,
against the demo SDK service; keys go through the driver, pointer presses and window
stacking through the X server.
Takes the same arguments as e2e_test.py beside it, and opens the program as it does
(stowline_case.py).

The tests run in name order on one program and one service.
"""

import ctypes
import ctypes.util
import re
import subprocess

from selenium.webdriver.common.keys import Keys

import session
import stowline_case

# The focused element as a user tells it: its text or accessible name, and its ring.
FOCUSED = """
const el = document.activeElement;
if (!el || el === document.body) return null;
const s = getComputedStyle(el);
return { name: (el.getAttribute('aria-label') || el.placeholder || el.textContent).trim(), cls: el.className,
         ring: s.outlineStyle + ' ' + s.outlineColor };
"""

INSIDE = "return !!document.activeElement?.closest(arguments[0])"

RING = "solid rgb(59, 99, 255)"


def x_windows():
    """Title -> X window id of every named top-level window on the display."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, check=True).stdout
    return {m.group(2): int(m.group(1), 16) for m in re.finditer(r"^\s+(0x[0-9a-f]+) \"([^\"]*)\"", tree, re.M)}


def root_windows(prop):
    """The window ids a property of the root window lists (the window manager's)."""
    out = subprocess.run(["xprop", "-root", prop], capture_output=True, text=True, check=True).stdout
    return [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", out)]


def origin(window_id):
    info = subprocess.run(["xwininfo", "-id", hex(window_id)], capture_output=True, text=True, check=True).stdout
    get = lambda name: int(re.search(rf"^\s*{name}:\s*(-?\d+)", info, re.M).group(1))
    return get("Absolute upper-left X"), get("Absolute upper-left Y")


class Pointer:
    """Real pointer presses through the X server (XTEST): the window manager sees them."""

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.dpy = ctypes.c_void_p(self.x11.XOpenDisplay(None))

    def press(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, True, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, False, 0)
        self.x11.XFlush(self.dpy)

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


class Keyboard(stowline_case.StowlineCase):
    @classmethod
    def setUpClass(cls):
        cls.open("stowline-keyboard-e2e-", [], ".tree-view")

    def focused(self):
        return self.js(FOCUSED)

    def tab_until(self, name, limit=20, shift=False):
        """Presses Tab (Shift+Tab) until the control named `name` has the focus; the names passed."""
        return self.tab_walk(name, lambda f: f and f["name"], back=shift, limit=limit)

    def active_tab(self):
        return self.js("return document.querySelector('.tab-item.active').textContent")

    # ---- the tabs ----

    def test_a_tabs_take_the_focus_in_reading_order_and_the_keys(self):
        self.js("document.activeElement?.blur()")
        self.assertEqual(self.tab_until("Extension SDK"), [
            "Minimize", "Maximize", "Close", "Repository", "Issue Report",
            "Installed Packages", "Advanced SDK Installation", "Extension SDK"])
        self.assertEqual(self.focused()["ring"], RING)
        self.shot("tab-focus-ring")
        self.keys(Keys.ENTER)
        self.until(lambda d: self.active_tab() == "Extension SDK")
        self.tab_until("Advanced SDK Installation", shift=True)
        self.keys(Keys.SPACE)
        self.until(lambda d: self.active_tab() == "Advanced SDK Installation")
        # The tab keeps the focus and its ring.
        self.assertEqual(self.focused(), {"name": "Advanced SDK Installation", "cls": "tab-item active", "ring": RING})

    # ---- modal boxes ----

    def test_b_licence_dialog_holds_the_keyboard(self):
        self.js("[...document.querySelectorAll('.tab-item')].find((t) => t.textContent === 'Advanced SDK Installation')"
                ".click()")
        self.until("""return [...document.querySelectorAll('.sdk-container-card')].some((c) =>
                        c.textContent.startsWith('9.0 TV') && c.querySelector('button').textContent === 'Install')""")
        self.js("""[...document.querySelectorAll('.sdk-container-card')].find((c) => c.textContent.startsWith('9.0 TV'))
                     .querySelector('button').focus()""")
        self.keys(Keys.ENTER)
        self.until("return !!document.querySelector('.license-dialog-container')")
        # The focus starts on the licence text, where the arrow keys scroll it.
        self.assertTrue(self.js(INSIDE, ".license-dialog-body-body"), self.focused())
        self.shot("licence-focus-inside")
        # Tab goes round the dialog; nothing behind it is reached.
        seen = set()
        for _ in range(7):
            self.keys(Keys.TAB)
            self.assertTrue(self.js(INSIDE, ".license-dialog-container"), self.focused())
            seen.add(self.focused()["name"])
        self.assertEqual(seen, {"Close", "Accept", self.js("return document.querySelector('.license-dialog-body-body')"
                                                         ".textContent.trim()")})
        # Nothing behind it takes the focus or a press, the Repository card included.
        self.js("document.querySelector('.header-card').focus()")
        self.assertTrue(self.js(INSIDE, ".license-dialog-container"), self.focused())
        self.assertTrue(self.js("return !!document.querySelector('.header-card').closest('[inert]')"))
        # Escape closes nothing; the close button, reached by keys, does.
        self.keys(Keys.ESCAPE)
        self.assertTrue(self.js("return !!document.querySelector('.license-dialog-container')"))
        self.tab_until("Close")
        self.shot("licence-close-focused")
        self.keys(Keys.ENTER)
        self.until("return !document.querySelector('.license-dialog-container')")
        # The focus is back on the card that asked, and nothing was started.
        self.assertEqual(self.focused()["name"], "Install")
        self.assertIsNone(self.js("return document.querySelector('.app-footer')"))
        self.assertIsNone(self.js("return document.querySelector('[inert]')"))

    def test_c_extension_dialog_starts_in_its_name_field(self):
        self.js("[...document.querySelectorAll('.tab-item')].find((t) => t.textContent === 'Extension SDK').focus()")
        self.keys(Keys.ENTER)
        self.until(stowline_case.EXTENSION_TAB_LOADED)
        self.js("document.querySelector('.tab-add-button').focus()")
        self.keys(Keys.ENTER)
        self.until("return document.activeElement?.placeholder === 'Enter extension name'")
        self.keys("Samples")
        self.assertEqual(self.js("return document.activeElement.value"), "Samples")
        self.shot("extension-dialog-focus-inside")
        # Shift+Tab from the first field goes round to the last button.
        self.back_tab()
        self.assertEqual(self.focused()["name"], "Add")
        self.tab_until("Cancel", limit=6)
        self.assertTrue(self.js(INSIDE, ".extension-sdk-dialog"))
        self.keys(Keys.ENTER)
        self.until("return !document.querySelector('.extension-sdk-dialog')")
        self.assertEqual(self.focused()["name"], "Add Extension")

    # ---- the repository window ----

    def stacking(self):
        """Main and the repository window, bottom to top, as the window manager stacks them; and the active one."""
        wins = x_windows()
        ids = {wins.get("Stowline"): "main", wins.get("Repository"): "repository"}
        order = [ids[w] for w in root_windows("_NET_CLIENT_LIST_STACKING") if w in ids]
        active = root_windows("_NET_ACTIVE_WINDOW")
        return order, ids.get(active[0]) if active else None

    def until_in_front(self, message):
        seen = []

        def in_front(_):
            seen[:] = [self.stacking()]
            return seen[0] == (["main", "repository"], "repository")

        self.until(in_front, timeout=15, message=lambda: f"{message}: {seen}")

    def test_d_repository_window_stays_in_front_of_main(self):
        before = self.d.window_handles
        self.js("document.querySelector('.header-card').click()")
        handle = self.new_window(before)
        self.until("return !!document.querySelector('.repo-window-overlay')")
        self.until_in_front("the repository window did not open in front")

        # A press on the dimmed main: the window manager raises main, and main hands
        # the front back to the repository window.
        # The window manager has handled the press once the page has it.
        self.js("window.pressed = false;"
                "document.addEventListener('mousedown', () => (window.pressed = true), { capture: true, once: true })")
        left, top = origin(x_windows()["Stowline"])
        pointer = Pointer()
        try:
            pointer.press(left + 60, top + 300)
        finally:
            pointer.close()
        self.until("return window.pressed", message="the press never reached main")
        self.until_in_front("a press on main left main in front")
        self.d.switch_to.window(handle)
        self.until("return document.hasFocus() && !!document.querySelector('#repo-korvo-url')")
        self.shot("repository-in-front")

        # Main brought to the front (as a desktop may do), then a second launch.
        self.d.switch_to.window(self.main)
        self.js("window.__HOST__.window.getCurrentWindow().setFocus()")
        self.until(lambda d: self.stacking()[0] == ["repository", "main"], message="main never came to the front")
        self.assertEqual(self.s.launch(), (0, "", ""))
        self.until_in_front("a second launch left main in front")
        self.assertEqual(len(self.d.window_handles), 2)
        self.assertTrue(self.js("return !!document.querySelector('.repo-window-overlay')"), "main undimmed")

        # Closed: main takes the focus again, and input.
        self.d.switch_to.window(handle)
        session.close_current_window(self.d)
        self.until_closed(handle)
        self.d.switch_to.window(self.main)
        self.until("return !document.querySelector('.repo-window-overlay') && !document.querySelector('[inert]')")
        self.until(lambda d: self.stacking()[1] == "main", message="main did not take the focus back")

    # ---- rows of lists ----

    def test_e_package_rows_and_repository_rows_take_the_keys(self):
        # An installed package: Tab reaches it after its category, Enter selects it.
        self.js("[...document.querySelectorAll('.tab-item')].find((t) => t.textContent === 'Installed Packages').click()")
        self.until("return !!document.querySelector('.tree-item-header')")
        self.js("document.activeElement?.blur()")
        self.tab_until("Korvo", limit=30)
        self.keys(Keys.ENTER)
        self.until("return document.querySelectorAll('.sub-tree-item-header').length === 3")
        first, second = self.js("return [...document.querySelectorAll('.sub-tree-text')].map((e) => e.textContent)")[:2]
        self.keys(Keys.TAB)
        self.assertEqual(self.focused(), {"name": first, "cls": "sub-tree-item-header", "ring": RING})
        self.keys(Keys.ENTER)
        selected = "return document.querySelector('.tree-view .selected')?.textContent === arguments[0]"
        self.until(selected, first)
        self.keys(Keys.TAB, Keys.SPACE)
        self.until(selected, second)
        self.assertEqual(self.focused()["name"], second)
        self.shot("package-row-focused")

        # An extension repository: Tab reaches each row, then its switch and its
        # buttons; Enter or Space on the row selects it and shows its details.
        self.js("[...document.querySelectorAll('.tab-item')].find((t) => t.textContent === 'Extension SDK').click()")
        self.until("return document.querySelectorAll('.repositories-table tbody tr').length === 4")
        self.assertTrue(self.js("return !!document.querySelector('.no-selection-message')"))
        session.tab_from_top(self.d, "tr")
        rows = "[...document.querySelectorAll('.repositories-table tbody tr')]"
        self.assertTrue(self.js(f"return document.activeElement === {rows}[0]"), self.focused())
        self.keys(Keys.ENTER)
        details = "return document.querySelector('.details-col-name')?.textContent"
        self.until(f"{details} === 'TV Extensions'")
        self.keys(Keys.TAB)
        self.assertEqual(self.focused()["cls"], "activation-toggle")
        self.keys(Keys.TAB)
        self.assertTrue(self.js(f"return document.activeElement === {rows}[1]"), self.focused())
        self.keys(Keys.SPACE)
        self.until(f"{details} === 'IoT-Headed Extensions'")
        self.assertEqual(self.js(f"return {rows}.map((r) => r.getAttribute('aria-selected'))"),
                         ["false", "true", "false", "false"])
        self.assertEqual(self.focused()["ring"], RING)
        self.shot("repository-row-focused")

    # ---- the repository window's error text ----

    def test_f_repository_error_text_scrolls_from_the_keyboard(self):
        before = self.d.window_handles
        self.js("document.querySelector('.header-card').click()")
        handle = self.new_window(before)
        self.d.switch_to.window(handle)
        self.until("return !!document.querySelector('#repo-korvo-url')")
        field = self.d.find_element("css selector", "#repo-korvo-url")
        field.clear()
        field.send_keys("https://repo.example/not-a-korvo-repository/")
        self.tab_until("Apply", limit=8)
        self.keys(Keys.ENTER)
        self.until("return !!document.querySelector('.repo-config-error')")
        self.assertEqual(self.focused()["name"], "OK")
        # How far the log hint's line reaches below the text box's inside, where the
        # focus ring stands (its 2px drawn 4px in from the box's edge).
        hint_below = """
            const body = document.querySelector('.repo-config-error .popup-body');
            const text = body.querySelector('p').firstChild;
            const range = document.createRange();
            range.setStart(text, text.data.indexOf("See 'Korvo Log'"));
            range.setEnd(text, text.data.length);
            return range.getBoundingClientRect().bottom - (body.getBoundingClientRect().bottom - 6);"""
        self.assertGreater(self.js(hint_below), 0, "the text fits; nothing to scroll")
        # Shift+Tab from OK reaches the text, with the ring; the arrow keys scroll it.
        self.back_tab()
        self.assertEqual((self.focused()["cls"], self.focused()["ring"]), ("popup-body", RING))
        for _ in range(10):
            if self.js(hint_below) <= 0:
                break
            self.keys(Keys.ARROW_DOWN)
        self.until(lambda d: self.js(hint_below) <= 0, message="the keys did not scroll the text to its end")
        self.shot("repository-error-text-focused")
        # Tab goes round the box: OK, then the text again.
        self.keys(Keys.TAB)
        self.assertEqual(self.focused()["name"], "OK")
        self.keys(Keys.TAB)
        self.assertTrue(self.js(INSIDE, ".repo-config-error"), self.focused())
        self.back_tab()
        self.keys(Keys.ENTER)
        self.until("return !document.querySelector('.repo-config-error')")
        self.assertEqual(self.focused()["name"], "Apply")
        session.close_current_window(self.d)
        self.until_closed(handle)
        self.d.switch_to.window(self.main)
        self.until("return !document.querySelector('.repo-window-overlay')")


if __name__ == "__main__":
    session.main()
