#!/usr/bin/env python3
"""End-to-end tests of sigilbox's page: the real program under Xvfb with a
window manager, driven through WebKitWebDriver with selenium, against the demo SDK
service.

    e2e_test.py --app PATH --service PATH --driver PATH --screenshots DIR [unittest args]

The program runs through the shared session helper (tools/e2e/session.py: a profile
folder of its own, nss_wrapper, the selenium driver on the program, the demo
service).
"""

import ctypes
import ctypes.util
import http.server
import json
import os
import socket
import subprocess
import threading
import time
import unittest
import urllib.request

from selenium.common.exceptions import NoSuchWindowException
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions as EC

import session

OPTS = session.options("app", "service", "driver", "screenshots")

# Rows of the profile table: name and whether its badge marks it active.
ROWS = """
return [...document.querySelectorAll('[data-testid^="row-"]')].map((r) => [
  r.dataset.testid.slice(4), !!r.querySelector('[aria-label="Active profile"]')]);
"""


# What `PageTest.focused` names.
FOCUSED = """
const e = document.activeElement;
if (!e || e === document.body) return null;
if (e.classList.contains('dialog-popup')) return 'dialog';
return e.dataset.testid || e.getAttribute('aria-label') || e.textContent.trim();
"""

ACCENT_RING = ["solid", "rgb(108, 157, 255)"]

# The buttons, key panels and dialogs that reach past the window's edges.
OUT_OF_VIEW = """
return [...document.querySelectorAll('button, [data-testid^="panel-"], .dialog-popup')]
  .filter((e) => e.getClientRects().length > 0)
  .filter((e) => { const r = e.getBoundingClientRect();
    return r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight; })
  .map((e) => e.getAttribute('aria-label') || e.dataset.testid || e.className);
"""


# The key card of a panel, given by its title: whether its text fits it (nothing cut at
# its bottom), the lines or styles of it that cut text (a line clamp, an ellipsis), and
# where the last letter of its key file location is drawn: inside the card, and seen
# there (no box around it hides it).
KEY_CARD = """
const panel = document.querySelector(`[data-testid="panel-${arguments[0]}"]`);
const line = [...panel.querySelectorAll('div')].find((d) => d.textContent.startsWith('Key file location : ')
  && d.children.length === 0);
const card = line.parentElement;
const cutting = [card, ...card.querySelectorAll('*')].filter((e) => {
  const s = getComputedStyle(e);
  return s.webkitLineClamp !== 'none' || s.textOverflow === 'ellipsis' || s.overflow !== 'visible';
}).map((e) => e.textContent.slice(0, 30));
const text = line.firstChild;
const range = document.createRange();
range.setStart(text, text.length - 1);
range.setEnd(text, text.length);
const last = range.getBoundingClientRect();
const box = card.getBoundingClientRect();
const seen = document.elementFromPoint(last.x + last.width / 2, last.y + last.height / 2);
return {
  fits: card.scrollHeight <= card.clientHeight && line.scrollWidth <= line.clientWidth,
  cutting,
  inside: last.left >= box.left && last.right <= box.right && last.top >= box.top && last.bottom <= box.bottom,
  seen: seen === line,
};
"""


class SlowService:
    """Stands between the program and the service and holds the answers of the
    certificate generation for `delay` seconds and those of a profile's key details
    for `details_delay` seconds; counts the requests it passed."""

    def __init__(self, target_port, delay, details_delay=0):
        self.requests = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.forward(None)

            def do_POST(self):
                self.forward(self.rfile.read(int(self.headers.get("Content-Length", 0))))

            def forward(self, body):
                outer.requests.append(self.path)
                if "generate" in self.path:
                    time.sleep(delay)
                if "getSelectedProfileCertificateInfos" in self.path:
                    time.sleep(details_delay)
                req = urllib.request.Request(f"http://127.0.0.1:{target_port}{self.path}", data=body,
                                             method=self.command, headers={"Content-Type": "application/json"})
                try:
                    with urllib.request.urlopen(req, timeout=30) as r:
                        status, answer = r.status, r.read()
                except urllib.error.HTTPError as e:
                    status, answer = e.code, e.read()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(answer)))
                self.end_headers()
                self.wfile.write(answer)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()


class Keyboard:
    """Real key presses through the X server (XTEST), for the desktop's own file dialog."""

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.dpy = ctypes.c_void_p(self.x11.XOpenDisplay(None))

    def focus(self):
        """The window that holds the keyboard focus."""
        window, revert = ctypes.c_ulong(), ctypes.c_int()
        self.x11.XGetInputFocus(self.dpy, ctypes.byref(window), ctypes.byref(revert))
        return window.value

    def wait_for_focus_to_leave(self, driver, window, timeout=30):
        session.wait_until(driver, lambda _: self.focus() != window, timeout,
                           "the file dialog did not take the keyboard")

    def press(self, keysym_name, shift=False):
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(keysym_name.encode()))
        shift_code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(b"Shift_L"))
        if shift:
            self.xtst.XTestFakeKeyEvent(self.dpy, shift_code, True, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, True, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, False, 0)
        if shift:
            self.xtst.XTestFakeKeyEvent(self.dpy, shift_code, False, 0)
        # At a person's pace: the dialog's location field completes what it has been
        # given as it goes, and a burst of keys outruns it.
        self.x11.XSync(self.dpy, 0)
        time.sleep(0.02)

    def type(self, text):
        names = {"/": ("slash", False), ".": ("period", False), "-": ("minus", False), "_": ("underscore", True)}
        for ch in text:
            name, shift = names.get(ch, (ch.lower(), ch.isupper()))
            self.press(name, shift)


def unused_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def add_profile(s, name, author, distributor):
    """Gives the service of session `s` the profile `name`, with these author and
    distributor key stores, as the program's addProfile request does."""
    answer = s.post("/api/v1/addProfile",
                    {"profileName": name, "certLocations": [author, distributor], "pwdLocations": []})
    assert answer["status"] == "success", answer


def open_session(service=True, slow_generation=None, slow_details=0):
    """A sigilbox beside the demo service (shared session helper); with
    `slow_generation` the program reaches the service through a SlowService
    (which also holds key details for `slow_details` seconds).
    Without the service, its files name a port where nothing listens (the
    default port may be taken by another service on this machine)."""
    def make_driver(launcher, env):
        if not service:
            data = os.path.join(env["HOME"], ".korvo-data")
            os.makedirs(os.path.join(data, "server"))
            with open(os.path.join(env["HOME"], ".korvo.path.config"), "w") as f:
                json.dump({"url": data}, f)
            with open(os.path.join(data, "server", "conn.json"), "w") as f:
                json.dump({"port": unused_port(), "token": "e2e"}, f)
        if slow_generation:
            conn = os.path.join(env["HOME"], ".korvo-data", "server", "conn.json")
            with open(conn) as f:
                record = json.load(f)
            make_driver.slow = SlowService(record["port"], slow_generation, slow_details)
            record["port"] = make_driver.slow.port
            with open(conn, "w") as f:
                json.dump(record, f)
        return session.selenium_driver(OPTS.driver, launcher, env)

    make_driver.slow = None
    s = session.Session(OPTS.app, make_driver, service=[OPTS.service, "--demo"] if service else None,
                        prefix="sigilbox-ui-e2e-")
    s.slow = make_driver.slow
    try:
        s.main = s.driver.current_window_handle
        session.wait_until(s.driver, session.script_true(session.PAGE_LOADED), 60, "window main did not load its page")
    except BaseException:
        close_session(s)
        raise
    return s


def close_session(s):
    s.close(session.quit_selenium)
    if s.slow:
        s.slow.close()


class PageTest(unittest.TestCase):
    """What a person does with the page: find, click and type through the driver.
    Each class runs its tests in one session opened with `session` (None: none)."""

    s = None
    session = {}

    @classmethod
    def setUpClass(cls):
        if cls.session is not None:
            cls.s = open_session(**cls.session)

    @classmethod
    def tearDownClass(cls):
        if cls.session is not None:
            close_session(cls.s)

    @property
    def d(self):
        return self.s.driver

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def find(self, selector, timeout=30):
        """The first element `selector` (an XPath when it starts with "/", else CSS) matches."""
        by = By.XPATH if selector.startswith("/") else By.CSS_SELECTOR
        return session.wait_until(self.d, lambda d: next(iter(d.find_elements(by, selector)), None), timeout,
                                  f"nothing matches {selector}")

    def click(self, selector):
        self.find(selector).click()

    def button(self, text):
        self.click(f"//button[normalize-space()='{text}']")

    def type(self, selector, text):
        self.find(selector).send_keys(text)

    def wait(self, script, what, timeout=30):
        session.wait_until(self.d, session.script_true(script), timeout, what)

    def wait_text(self, text, timeout=30):
        self.wait(f"return document.body.innerText.includes({json.dumps(text)})", f"no {text!r} on the page", timeout)

    def shot(self, name):
        os.makedirs(OPTS.screenshots, exist_ok=True)
        session.settled_screenshot(self.d, os.path.join(OPTS.screenshots, name + ".png"))

    def rows(self):
        return self.js(ROWS)

    def wait_rows(self, expected, timeout=30, seen_as=lambda rows: rows):
        """Waits until main's rows, as `seen_as` gives them, are `expected`. A poll cut off
        by a page reload (Retry reloads) counts as not yet."""
        seen = []

        def listed(d):
            seen[:] = [seen_as(d.execute_script(ROWS))]
            return seen[0] == expected

        session.wait_until(self.d, listed, timeout, lambda: f"rows {seen} never became {expected}")

    def wait_names(self, expected, timeout=30):
        """Waits until main lists exactly these profile names, whichever is active."""
        self.wait_rows(expected, timeout, lambda rows: [name for name, _ in rows])

    def retype(self, selector, text):
        """Replaces the text of a field as a person does: select all, then type."""
        field = self.find(selector)
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(text)

    def press(self, *keys):
        """Keys as a keyboard gives them to the focused element."""
        session.press(self.d, *keys)

    def focused(self):
        """The focused element: its test id, else its label, else its text."""
        return self.js(FOCUSED)

    def focus_ring(self):
        """The outline the focused element shows: style and colour."""
        return self.js("const s = getComputedStyle(document.activeElement); return [s.outlineStyle, s.outlineColor]")

    def wait_focused(self, expected):
        """Waits until `expected` (see `focused`) has the focus."""
        seen = []

        def there(d):
            seen[:] = [d.execute_script(FOCUSED)]
            return seen[0] == expected

        session.wait_until(self.d, there, 10, lambda: f"the focus stayed on {seen} instead of {expected!r}")

    def tab_to(self, expected):
        """Tab moves the focus on to `expected` (see `focused`)."""
        self.press(Keys.TAB)
        self.assertEqual(self.focused(), expected)

    def escape(self):
        """Escape dismisses the creation dialog; the wizard stays."""
        self.press(Keys.ESCAPE)
        self.wait("return !document.querySelector('.dialog-popup')", "the dialog stayed")

    def service_profiles(self):
        data = self.s.invoke("get_profiles")["ok"]["data"]
        return [p["name"] for p in data["profiles"]], data["activeProfile"]

    def switch(self, handle):
        self.d.switch_to.window(handle)

    def open_creation_window(self):
        before = self.d.window_handles
        self.button("Create a new Certificate")
        session.wait_until(self.d, EC.new_window_is_opened(before), 30, "no creation window opened")
        (handle,) = set(self.d.window_handles) - set(before)
        self.wait("return !!document.querySelector('[data-testid=dim-overlay]')", "main is not dimmed")
        self.switch(handle)
        self.wait("return location.pathname === '/create' && !!document.getElementById('pname')",
                  "the creation window did not show the wizard")
        return handle

    def next_when_enabled(self):
        """Next, once the step is complete (the name check waits for the window's profile list)."""
        self.wait("return !document.evaluate(\"//button[normalize-space()='Next']\", document, null, 9, null)"
                  ".singleNodeValue.disabled", "Next stayed disabled")
        self.button("Next")

    def fill_profile_and_author(self, name, kind):
        self.type("#pname", name)
        self.click(f"[aria-label='{kind}']")
        self.next_when_enabled()
        self.type("input[aria-label='Author name']", "Demo Author")
        self.type("input[aria-label='Password']", "Abcd1234")
        self.type("input[aria-label='Confirm PW']", "Abcd1234")
        self.button("Next")
        self.wait_text("Distributor details")

    def fill_brevane_distributor(self):
        """The Brevane distributor step: its password, and the first DUID of the list chosen."""
        self.type("input[aria-label='Distributor password']", "Dist1234")
        self.type("input[aria-label='Confirm distributor password']", "Dist1234")
        self.click("//label[contains(., 'Add individual DUIDs')]")
        self.find("input[aria-label='DUID 1']")
        self.click("[aria-label='Select DUID 1']")

    def choose_file(self, browse_xpath, path):
        """Presses the Browse button and picks `path` in the desktop's file dialog."""
        keyboard = Keyboard()
        page = keyboard.focus()
        self.click(browse_xpath)
        keyboard.wait_for_focus_to_leave(self.d, page)
        # The first "/" opens the dialog's location field, which takes the keyboard a
        # moment later; keys typed before that land in the file list instead. Return
        # waits for the field's completion of the last folder to settle.
        keyboard.type(path[:1])
        time.sleep(0.5)
        keyboard.type(path[1:])
        time.sleep(0.3)
        keyboard.press("Return")

    def close_creation_window(self, closing_control, handle):
        """Clicks the control that closes the creation window; "main" comes back undimmed."""
        try:
            self.click(closing_control)
        except NoSuchWindowException:
            pass  # the window may be gone before the driver has answered the click
        session.wait_until(self.d, lambda d: handle not in d.window_handles, 30, "the creation window stayed open")
        self.switch(self.s.main)
        self.wait("return !document.querySelector('[data-testid=dim-overlay]')", "main stayed dimmed")

    def finish(self, handle):
        """OK in the result view closes the window."""
        self.close_creation_window("//button[normalize-space()='OK']", handle)


class MainWindow(PageTest):
    def test_0_opens_the_root_address_in_the_dark_theme(self):
        # The host opens the configured "index.html" as the root address; the page rewrites nothing.
        loaded = self.js("return performance.getEntriesByType('navigation')[0].name")
        self.assertTrue(loaded.endswith("://localhost/"), loaded)
        self.assertEqual(self.js("return location.pathname"), "/")
        self.assertTrue(self.js("return matchMedia('(prefers-color-scheme: dark)').matches"))

    def test_a_profiles_listed_with_the_active_one_marked(self):
        self.wait_rows([["demo-korvo", True], ["tv-release", False]])
        self.wait_text("Verified By : Korvo Developer CA")
        self.shot("main-profiles")

    def test_b_activating_a_profile(self):
        self.click("[data-testid='badge-tv-release']")
        self.wait_rows([["demo-korvo", False], ["tv-release", True]])
        self.assertEqual(self.service_profiles()[1], "tv-release")
        self.shot("main-activated")

    def test_b_then_the_keyboard_reaches_rows_and_badges(self):
        self.wait_rows([["demo-korvo", False], ["tv-release", True]])
        # From the header's last button Tab walks the table in reading order: a row, its badge, its Delete.
        self.js("[...document.querySelectorAll('button')].find((b) => b.textContent === 'Issue Report').focus()")
        self.tab_to("row-demo-korvo")
        self.assertEqual(self.focus_ring(), ACCENT_RING)
        self.shot("main-focus-row")
        # Enter chooses the row (its keys show); the active profile stays.
        self.press(Keys.ENTER)
        self.wait_text("Identity : Demo Developer")
        self.assertEqual(self.js("return document.activeElement.dataset.highlighted"), "true")
        self.tab_to("badge-demo-korvo")
        self.assertEqual(self.focus_ring(), ACCENT_RING)
        self.shot("main-focus-badge")
        # Space presses the badge: the profile becomes active, and the badge keeps the focus.
        self.press(Keys.SPACE)
        self.wait_rows([["demo-korvo", True], ["tv-release", False]])
        self.assertEqual(self.service_profiles()[1], "demo-korvo")
        self.assertEqual(self.focused(), "badge-demo-korvo")
        self.tab_to("Delete demo-korvo")
        self.tab_to("row-tv-release")
        self.tab_to("badge-tv-release")
        self.press(Keys.ENTER)
        self.wait_rows([["demo-korvo", False], ["tv-release", True]])
        self.wait_text("Identity : Korvo Platform Distributor")

    def test_c_deleting_the_first_of_two_distribution_keys(self):
        self.wait_text("Identity : Korvo Platform Distributor")
        self.click("[aria-label='More actions for the distribution key1']")
        self.click("//*[@role='menuitem'][normalize-space()='Delete']")
        self.wait_text('Are you sure you want to delete the distribution key1 for profile "tv-release"?')
        self.shot("main-delete-key-confirm")
        self.button("Delete")
        # The second key moves up; the second panel offers to add one again.
        self.wait("return !document.querySelector('[aria-label^=\"More actions\"]')", "the key menus stayed")
        panel1 = self.js("return document.querySelector('[data-testid=\"panel-Distribution Key file1\"]').innerText")
        self.assertIn("Identity : Korvo Platform Distributor", panel1)
        self.wait_text("Add a distribution Key file")
        self.shot("main-key-deleted")

    def test_d_adding_a_second_distribution_key_through_the_file_dialog(self):
        key = os.path.join(self.s.tmp, "keys", "second.p12")
        os.makedirs(os.path.dirname(key))
        open(key, "wb").close()
        # A dialog opened from another profile and cancelled: the focus it had goes back, and never there again.
        self.click("[aria-label='Delete tv-release']")
        self.wait("return document.activeElement.classList.contains('dialog-popup')", "the dialog did not take the focus")
        self.escape()
        self.wait_focused("Delete tv-release")
        self.click("[data-testid='row-demo-korvo']")
        self.wait_text("Identity : Demo Developer")
        self.button("Add a distribution Key file")
        self.find("input[placeholder='Select distribution key file (.p12,.pfx)']")
        self.choose_file("//button[normalize-space()='Browse']", key)
        self.wait(f"return document.querySelector('input[aria-label=\"File Location\"]').value === {json.dumps(key)}",
                  "the chosen file did not reach the dialog", timeout=20)
        self.type("input[aria-label='Password']", "Second1234")
        self.wait("return !document.evaluate(\"//button[normalize-space()='Add']\", document, null, 9, null)"
                  ".singleNodeValue.disabled", "Add stayed disabled")
        self.shot("main-add-key")
        self.button("Add")
        self.wait_text("Identity : second")
        self.wait("return document.querySelectorAll('[aria-label^=\"More actions\"]').length === 2", "no key menus")
        # The button that opened the dialog is gone: the nearest control of its panel has the focus.
        self.wait_focused("More actions for the distribution key2")
        self.shot("main-key-added")
        # From the keyboard: Enter opens the menu, Enter chooses its Delete, Tab and Enter confirm.
        self.press(Keys.ENTER)
        self.find("//*[@role='menuitem'][normalize-space()='Delete']")
        self.press(Keys.ENTER)
        self.wait("return document.activeElement.classList.contains('dialog-popup')", "the dialog did not take the focus")
        self.tab_to("Delete")
        self.press(Keys.ENTER)
        self.wait("return !document.body.innerText.includes('Identity : second')", "the second key stayed")
        self.wait_text("Add a distribution Key file")
        # The key's menu is gone with it: the button drawn in the key's place has the focus.
        self.wait_focused("Add a distribution Key file")
        self.shot("main-focus-after-key-deleted")

    def test_e_deleting_the_active_profile(self):
        self.click("[aria-label='Delete tv-release']")
        self.wait_text('Are you sure you want to delete the certificate profile "tv-release"?')
        self.shot("main-delete-confirm")
        # The dialog holds the keyboard: its frame has the focus, Tab and Shift+Tab go round its
        # two buttons, and the page behind takes neither keys nor clicks.
        self.wait("return document.activeElement.classList.contains('dialog-popup')", "the dialog did not take the focus")
        self.tab_to("Delete")
        self.tab_to("Cancel")
        self.assertEqual(self.focus_ring(), ACCENT_RING)
        self.shot("main-delete-confirm-focus")
        self.tab_to("Delete")
        session.shift_tab(self.d)
        self.assertEqual(self.focused(), "Cancel")
        self.assertTrue(self.js("return document.getElementById('root').inert"))
        # A click where the header's "Create a new Certificate" is opens no window.
        x, y = self.js("const r = [...document.querySelectorAll('button')]"
                       ".find((b) => b.textContent === 'Create a new Certificate').getBoundingClientRect();"
                       "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]")
        pointer = ActionBuilder(self.d)
        pointer.pointer_action.move_to_location(x, y).click()
        pointer.perform()
        time.sleep(0.5)
        self.assertEqual(self.d.window_handles, [self.s.main])
        self.assertEqual(self.focused(), "Cancel")
        self.button("Delete")
        self.wait_rows([["demo-korvo", True]])
        self.assertEqual(self.service_profiles(), (["demo-korvo"], "demo-korvo"))
        self.shot("main-deleted")

    def test_f_a_refused_key_password_marks_the_field(self):
        # A key store the service knows, with its password "demo-password".
        key = os.path.join(self.s.tmp, ".korvo-data", "certificates", "demo-korvo", "author.p12")
        os.makedirs(os.path.dirname(key), exist_ok=True)
        open(key, "wb").close()
        self.wait_rows([["demo-korvo", True]])
        self.button("Add a distribution Key file")
        self.choose_file("//button[normalize-space()='Browse']", key)
        self.wait(f"return document.querySelector('input[aria-label=\"File Location\"]').value === {json.dumps(key)}",
                  "the chosen file did not reach the dialog", timeout=20)
        self.type("input[aria-label='Password']", "wrong-password")
        self.button("Add")
        self.wait_text("The password is incorrect. Please check your password and try again.")
        # 28 pixels high, its error line 2 pixels below.
        height, gap = self.js("""
          const field = document.querySelector('input[aria-label="Password"]').getBoundingClientRect();
          const line = [...document.querySelectorAll('span')]
              .find((s) => s.textContent.startsWith('The password is incorrect')).getBoundingClientRect();
          return [field.height, line.top - field.bottom];""")
        self.assertEqual((height, gap), (28, 2))
        self.shot("main-add-key-wrong-password")
        self.button("Cancel")


class Creation(PageTest):
    def test_a_korvo_profile_created_listed_and_active(self):
        self.wait_rows([["demo-korvo", True], ["tv-release", False]])
        handle = self.open_creation_window()
        # GTK's theme variant holds for the whole program: this window is dark too.
        self.assertTrue(self.js("return matchMedia('(prefers-color-scheme: dark)').matches"))
        self.switch(self.s.main)
        self.shot("create-main-dimmed")
        self.switch(handle)
        self.fill_profile_and_author("  korvo   new ", "Korvo")
        self.shot("create-korvo-distributor")
        self.button("Create")
        self.wait_text("The new certificate profile has been successfully created")
        self.shot("create-korvo-done")
        self.finish(handle)
        self.wait_rows([["demo-korvo", False], ["tv-release", False], ["korvo new", True]])
        self.assertEqual(self.service_profiles(), (["demo-korvo", "tv-release", "korvo new"], "korvo new"))
        self.shot("create-korvo-listed")

    def test_b_brevane_profile_created_listed_and_active(self):
        handle = self.open_creation_window()
        self.fill_profile_and_author("brevane new", "Brevane")
        self.fill_brevane_distributor()
        self.shot("create-brevane-duids")
        self.button("Create")
        self.wait_text('The Brevane certificate profile "brevane new" has been created successfully')
        self.shot("create-brevane-done")
        # The text says the new profile is now active: so it is, though Escape and the title
        # bar's close end the window instead of OK.
        self.escape()
        self.close_creation_window("[aria-label='Close']", handle)
        self.wait_rows([["demo-korvo", False], ["tv-release", False], ["korvo new", False], ["brevane new", True]])
        self.assertEqual(self.service_profiles()[1], "brevane new")

    def test_c_reverting_after_a_deletion_keeps_the_active_profile(self):
        # The creation window numbers its own list: after this deletion every
        # profile there has another position than in "main".
        self.click("[aria-label='Delete demo-korvo']")
        self.button("Delete")
        self.wait_rows([["tv-release", False], ["korvo new", False], ["brevane new", True]])
        handle = self.open_creation_window()
        self.fill_profile_and_author("korvo two", "Korvo")
        self.button("Create")
        self.wait_text("Set the new profile as active")
        self.click("//label[contains(., 'Set the new profile as active')]")
        self.shot("create-keep-active-unticked")
        self.finish(handle)
        self.wait_rows([["tv-release", False], ["korvo new", False], ["brevane new", True], ["korvo two", False]])
        self.assertEqual(self.service_profiles()[1], "brevane new")


    def test_d_a_long_profile_name_keeps_every_action_in_view(self):
        # No blank or hyphen: nowhere a line could break by itself.
        name = "release_" + "_".join(["for_the_korvo_tv_platform"] * 5)
        names = ["tv-release", "korvo new", "brevane new", "korvo two", name]
        handle = self.open_creation_window()
        self.fill_profile_and_author(name, "Korvo")
        self.button("Create")
        self.wait_text("The new certificate profile has been successfully created")
        self.finish(handle)
        self.wait_rows([[n, n == name] for n in names])
        self.wait_text("Identity : Demo Author")
        # Each row's buttons and the key panels stay inside the window at its default size.
        self.assertEqual(self.js("return [innerWidth, innerHeight]"), [900, 600])
        self.assertEqual(self.js(OUT_OF_VIEW), [])
        # The name is cut with an ellipsis and whole in its tooltip; the author key file's
        # location, in the profile's folder, shows it whole.
        title, cut = self.js(f"const c = document.querySelector('[data-testid=\"row-{name}\"] [title]');"
                             "return [c.title, c.scrollWidth > c.clientWidth]")
        self.assertEqual((title, cut), (name, True))
        author = "Author Certificate"
        self.assertIn(name, self.js(f"return document.querySelector('[data-testid=\"panel-{author}\"]').innerText"))
        card = self.js(KEY_CARD, author)
        self.assertTrue(card["fits"] and card["inside"] and card["seen"] and not card["cutting"], card)
        self.shot("main-long-name")
        # Its row lies below the others, which the key files leave room for: the table scrolls to it.
        delete = self.find(f"[aria-label='Delete {name}']")
        self.js("arguments[0].scrollIntoView({block: 'nearest'})", delete)
        delete.click()
        self.wait_text("Are you sure you want to delete the certificate profile")
        self.assertEqual(self.js(OUT_OF_VIEW), [])
        # The question wraps inside the dialog instead of running out of it.
        self.assertTrue(self.js("const p = document.querySelector('.dialog-popup p'); return p.scrollWidth <= p.clientWidth"))
        self.shot("main-long-name-delete-confirm")
        self.button("Cancel")

    def test_e_a_focused_detail_field_scrolls_wholly_into_view_above_the_button_bar(self):
        handle = self.open_creation_window()
        self.type("#pname", "details")
        self.click("[aria-label='Brevane']")
        self.next_when_enabled()
        self.button("More details")
        self.click("input[aria-label='Organization']")
        self.tab_to("Department")
        # The field and its ring (2 px away, 2 px wide) lie wholly above the bar, inside the scrolled step.
        field, bar = self.js("""
          const b = [...document.querySelectorAll('button')].find((e) => e.textContent === 'Next').parentElement;
          return [document.activeElement.getBoundingClientRect().bottom, b.getBoundingClientRect().top];""")
        self.assertLessEqual(field + 4, bar)
        self.shot("create-department-focused")
        self.close_creation_window("[aria-label='Close']", handle)


class KeyFileCheck(PageTest):
    def test_imported_author_key_password_checked_as_typed(self):
        # A key store the service knows, with its password "demo-password".
        key = os.path.join(self.s.tmp, ".korvo-data", "certificates", "demo-korvo", "author.p12")
        os.makedirs(os.path.dirname(key), exist_ok=True)
        open(key, "wb").close()
        handle = self.open_creation_window()
        self.type("#pname", "imported")
        self.click("[aria-label='Korvo']")
        self.button("Next")
        self.button("Import an existing author key file")
        # The path field can be focused and selected but not typed into.
        self.assertEqual(self.js("const f = document.querySelector('input[aria-label=\"File Location\"]');"
                                 "return [f.readOnly, f.disabled]"), [True, False])
        self.choose_file("//button[normalize-space()='Browse']", key)
        self.type("input[aria-label='Key file password']", "demo-wrong")
        self.wait_text("The password is incorrect. Please check your password and try again.")
        self.shot("create-key-password-refused")
        next_enabled = "return !document.evaluate(\"//button[normalize-space()='Next']\", document, null, 9, null)" \
                       ".singleNodeValue.disabled"
        self.assertFalse(self.js(next_enabled))
        self.find("input[aria-label='Key file password']").clear()
        self.type("input[aria-label='Key file password']", "demo-password")
        self.wait("return !document.body.innerText.includes('The password is incorrect')", "the line stayed")
        self.wait(next_enabled, "Next stayed disabled")
        self.close_creation_window("[aria-label='Close']", handle)


class SlowCreation(PageTest):
    session = {"slow_generation": 4, "slow_details": 1.5}

    def test_a_second_create_while_one_runs_does_nothing(self):
        self.wait_rows([["demo-korvo", True], ["tv-release", False]])
        handle = self.open_creation_window()
        self.fill_profile_and_author("slow one", "Korvo")
        self.button("Create")
        self.wait_text("Creating an author certificate")
        # Escape dismisses the waiting dialog; the creation goes on and Create stays refused.
        self.press(Keys.ESCAPE)
        self.wait("return !document.body.innerText.includes('Creating an author certificate')", "the dialog stayed")
        self.assertTrue(self.js("return [...document.querySelectorAll('button')]"
                                ".find((b) => b.textContent === 'Create').disabled"))
        self.button("Create")
        self.shot("create-second-refused")
        # "main" lists the profile once the first creation has ended: a second one,
        # started by that click, would have reached the service well before.
        self.switch(self.s.main)
        self.wait_rows([["demo-korvo", True], ["tv-release", False], ["slow one", False]])
        made = [r for r in self.s.slow.requests if "generate" in r or "addProfile" in r or "select" in r]
        self.assertEqual(made, ["/api/v1/selectKorvoDistributor", "/api/v1/generateKorvoCert", "/api/v1/addProfile"])
        self.switch(handle)
        self.close_creation_window("[aria-label='Close']", handle)

    def test_b_cancel_after_a_deletion_keeps_the_active_profile(self):
        self.click("[aria-label='Delete tv-release']")
        self.button("Delete")
        self.wait_rows([["demo-korvo", True], ["slow one", False]])
        handle = self.open_creation_window()
        self.fill_profile_and_author("slow brevane", "Brevane")
        self.fill_brevane_distributor()
        self.button("Create")
        self.wait_text("Time remaining")
        self.wait("return !document.querySelector('.dialog-popup[data-starting-style]')", "the dialog did not open")
        self.shot("create-brevane-waiting")
        self.button("Cancel")
        self.wait("return !document.body.innerText.includes('Time remaining')", "the dialog stayed")
        # The creation goes on; when it ends, "main" lists the profile and keeps its own active one.
        self.switch(self.s.main)
        self.wait_rows([["demo-korvo", True], ["slow one", False], ["slow brevane", False]], timeout=60)
        self.assertEqual(self.service_profiles()[1], "demo-korvo")
        self.switch(handle)
        self.close_creation_window("[aria-label='Close']", handle)


    def created_and_dismissed(self, name):
        """A Korvo profile created in a new creation window, whose result Escape dismisses."""
        handle = self.open_creation_window()
        self.fill_profile_and_author(name, "Korvo")
        self.button("Create")
        self.wait_text("The new certificate profile has been successfully created")
        self.escape()
        return handle

    def test_c_quick_clicks_on_two_rows_show_the_second_rows_details(self):
        # Neither row has its details yet: both loads run at once, the first one answers first.
        self.wait_rows([["demo-korvo", True], ["slow one", False], ["slow brevane", False]])
        self.wait("return !document.querySelector('[data-testid=details-veil]')", "the first details stayed veiled")
        self.click("[data-testid='row-slow one']")
        self.click("[data-testid='row-slow brevane']")
        self.wait("return !document.querySelector('[data-testid=details-veil]')", "the details stayed veiled")
        panel = "return document.querySelector('[data-testid=\"panel-Author Certificate\"]').innerText"
        self.wait(panel + ".includes('Verified By : Brevane Author CA')", "the second row's details never showed")
        self.assertIn("slow brevane", self.js(panel))
        self.shot("main-quick-clicks-second-row")

    def test_d_escape_then_create_shows_the_waiting_view(self):
        handle = self.created_and_dismissed("esc first")
        # The first profile's name is taken now: the second run gets another one.
        self.button("Previous")
        self.button("Previous")
        self.retype("#pname", "esc second")
        self.button("Next")
        self.button("Next")
        self.wait_text("Distributor details")
        self.button("Create")
        self.wait_text("Creating an author certificate", timeout=3)
        self.assertFalse(self.js("return [...document.querySelectorAll('button')].some((b) => b.textContent === 'OK')"))
        self.assertNotIn("could not be created", self.js("return document.body.innerText"))
        self.shot("create-second-run-waiting")
        self.wait_text("The new certificate profile has been successfully created")
        self.finish(handle)
        self.wait_names(["demo-korvo", "slow one", "slow brevane", "esc first", "esc second"])

    def test_e_a_second_create_after_a_success_leaves_the_first_profile_as_it_was(self):
        handle = self.created_and_dismissed("dup")
        made = self.s.invoke("get_selected_profile_certificate_infos", {"profileName": "dup"})["ok"]
        self.assertEqual(made["authorCertInfo"]["commonName"], "Demo Author")
        sent = len(self.s.slow.requests)
        # Other author details, the same name: Create is refused before anything is sent.
        self.button("Previous")
        self.retype("input[aria-label='Author name']", "Other Author")
        self.retype("input[aria-label='Password']", "Other1234")
        self.retype("input[aria-label='Confirm PW']", "Other1234")
        self.button("Next")
        self.button("Create")
        self.wait_text("Profile name already exists. Please try with another profile name")
        self.shot("create-second-run-refused")
        writes = [r for r in self.s.slow.requests[sent:] if "generate" in r or "select" in r or "addProfile" in r]
        self.assertEqual(writes, [])
        after = self.s.invoke("get_selected_profile_certificate_infos", {"profileName": "dup"})["ok"]
        self.assertEqual(after["authorCertInfo"], made["authorCertInfo"])
        key = made["authorCertInfo"]["keyFileLocation"]
        opened = self.s.invoke("get_certificate_infos", {"certPath": key, "pass": "Abcd1234"})["ok"]
        self.assertEqual(opened["status"], "success", opened)
        self.finish(handle)
        # The first run succeeded with "Set the new profile as active" ticked: the refused
        # second run leaves "dup" active.
        names = ["demo-korvo", "slow one", "slow brevane", "esc first", "esc second", "dup"]
        self.wait_rows([[n, n == "dup"] for n in names])
        self.assertEqual(self.service_profiles()[1], "dup")


class ServerDown(PageTest):
    session = None

    def test_error_view_then_retry_once_the_service_runs(self):
        self.__class__.s = open_session(service=False)
        service = None
        try:
            self.wait_text("Error loading certificates: Server is not running")
            self.shot("main-server-down")
            service = subprocess.Popen([OPTS.service, "--demo", "--home", self.s.tmp], stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, text=True)
            service.stdout.readline()
            self.button("Retry")
            self.wait_rows([["demo-korvo", True], ["tv-release", False]], timeout=60)
            self.shot("main-after-retry")
        finally:
            close_session(self.s)
            if service:
                service.stdin.close()
                service.wait(10)


class LongKeyPath(PageTest):
    """A profile whose key files lie deep in long folders: each card shows the whole
    location, down to the file name."""

    def key_card(self, panel):
        return self.js(KEY_CARD, panel)

    def assert_whole(self, panel):
        card = self.key_card(panel)
        self.assertTrue(card["fits"], f"{panel}: the card cuts its text: {card}")
        self.assertEqual(card["cutting"], [], f"{panel}: lines are clamped or cut")
        self.assertTrue(card["inside"], f"{panel}: the file name is drawn outside the card: {card}")
        return card

    def test_a_long_key_file_location_shows_its_file_name(self):
        folders = "/".join(f"signing-keys-folder-number-{n:02d}" for n in range(6))
        long_name = "korvo-distribution-key-file-for-the-store-release-2031-final"
        long_path = f"/home/developer/{folders}/{long_name}.p12"
        self.assertGreater(len(long_path), 200)
        # One so long that its card is taller than the room below the table.
        longest_name = "korvo-author-key-file-kept-for-the-release"
        longest_path = f"/home/developer/{'/'.join([folders] * 4)}/{longest_name}.p12"
        add_profile(self.s, "long-path", "/home/developer/keys/author.p12", long_path)
        add_profile(self.s, "longest-path", longest_path, "/home/developer/keys/distributor.p12")
        self.d.refresh()
        self.wait_names(["demo-korvo", "tv-release", "long-path", "longest-path"])
        # Chosen from the keyboard: its row, then Enter.
        self.js("document.querySelector('[data-testid=\"row-long-path\"]').focus()")
        self.press(Keys.ENTER)
        self.wait_text(f"Identity : {long_name}")
        self.assertTrue(self.assert_whole("Distribution Key file1")["seen"], "the file name is hidden")
        self.shot("key-card-long-path")
        # The next row (the table scrolls it into view): its key files scroll below the
        # table, and the keyboard scrolls them too. From its Delete, Tab reaches them, and
        # End shows their end.
        for control in ("badge-long-path", "Delete long-path", "row-longest-path"):
            self.tab_to(control)
        self.press(Keys.ENTER)
        self.wait_text(f"Identity : {longest_name}")
        self.assertFalse(self.assert_whole("Author Certificate")["seen"], "the card was expected to reach below")
        for control in ("badge-longest-path", "Delete longest-path", "Key files"):
            self.tab_to(control)
        self.press(Keys.END)
        session.wait_until(self.d, lambda _: self.key_card("Author Certificate")["seen"], 10,
                           "End in the key files did not bring the file name into view")
        self.shot("key-card-longest-path-scrolled")

if __name__ == "__main__":
    session.main()
