#!/usr/bin/env python3
"""End-to-end tests of sigilbox: the real program under Xvfb, driven through
WebKitWebDriver with selenium, against the simulated SDK service and its demo data.

    e2e_test.py --app PATH --service PATH --driver PATH --screenshots DIR [unittest args]

The program runs in a profile folder of its own (tools/e2e/session.py).
"""

import os
import re
import subprocess
import sys
import time
import unittest

import session
from session import Session, process_tree_pss_kib

OPTS = session.options("app", "service", "driver", "screenshots")

# CALL % expression: an expression on `api` (the page API global) and `w` (the current
# window), answered as { ok: value } or { err: text }.
CALL = """
const done = arguments[arguments.length - 1];
const api = window.__HOST__;
const w = api.window.getCurrentWindow();
Promise.resolve().then(() => %s).then(
  (v) => done({ ok: v === undefined ? null : v }), (e) => done({ err: String(e) }));
"""

SIZE = "w.innerSize().then((s) => [s.width, s.height])"


def refused(command):
    return {"err": f"Command plugin:{command} not allowed by ACL"}


# Host commands the pages of sigilbox may call, and ones they may not.
GRANTED = [
    ("w.isMaximized()", {"ok": False}),
    ("api.event.listen('e2e', () => {}).then((un) => typeof un)", {"ok": "function"}),
    ("api.event.emitTo('main', 'e2e', 1)", {"ok": None}),
]
UNGRANTED = [
    ("w.setFullscreen(true)", refused("window|set_fullscreen")),
    ("w.center()", refused("window|center")),
    ("api.opener.openPath('/tmp')", refused("opener|open_path")),
]


def make_driver(launcher, env, args=()):
    return session.selenium_driver(OPTS.driver, launcher, env, args)


def x_windows():
    """Title -> X window id of every named top-level window on the display."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, check=True).stdout
    return {m.group(2): m.group(1) for m in re.finditer(r"^\s+(0x[0-9a-f]+) \"([^\"]*)\"", tree, re.M)}


def exe_of(pid):
    try:
        return os.readlink(f"/proc/{pid}/exe")
    except OSError:
        return None


class Sigilbox(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = Session(OPTS.app, make_driver, service=[OPTS.service, "--demo"], prefix="sigilbox-e2e-",
                        keep_exit_code=True)
        cls.d = cls.s.driver
        cls.main = cls.d.current_window_handle
        cls.wait_ready()
        assert cls.s.wait_for_service("clients", 1), "the event socket did not connect"

    @classmethod
    def tearDownClass(cls):
        cls.s.close(session.quit_selenium)

    @classmethod
    def wait_ready(cls, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                if cls.d.execute_script("return document.readyState === 'complete' && !!window.__HOST__"):
                    return
            except Exception:
                pass
            time.sleep(0.1)
        raise AssertionError("the page did not load")

    def invoke(self, cmd, args=None):
        return session.invoke(self.d, cmd, args)

    def call(self, expression):
        return self.d.execute_async_script(CALL % expression)

    def screenshot(self, name):
        os.makedirs(OPTS.screenshots, exist_ok=True)
        session.screenshot(self.d, os.path.join(OPTS.screenshots, name + ".png"))

    def wait(self, condition, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if condition():
                return True
            time.sleep(0.05)
        return False

    def test_a_commands_answer_the_page(self):
        profiles = self.invoke("get_profiles")["ok"]
        self.assertEqual([p["name"] for p in profiles["data"]["profiles"]], ["demo-korvo", "tv-release"])
        self.assertEqual(self.invoke("set_active_profile", {"profileName": "tv-release"})["ok"]["status"], "success")
        cases = [
            ("get_profile", {}, {"err": "Command get_profile not found", "type": "string"}),
            ("set_active_profile", {"profileName": 5},
             {"err": "invalid args `profileName` for command `set_active_profile`: "
                     "invalid type: integer `5`, expected a string", "type": "string"}),
            ("delete_profile", {"profileName": "nobody"},
             {"ok": {"status": "error", "message": "Profile not found: nobody"}}),
        ]
        for cmd, args, expected in cases:
            with self.subTest(cmd=cmd):
                self.assertEqual(self.invoke(cmd, args), expected)
        self.screenshot("main")

    def test_b_main_window_sizes(self):
        self.assertEqual(self.invoke("shrink_window"), {"ok": None})
        self.assertTrue(self.wait(lambda: self.call(SIZE) == {"ok": [900, 400]}), self.call(SIZE))
        self.assertEqual(self.invoke("enlarge_window"), {"ok": None})
        self.assertTrue(self.wait(lambda: self.call(SIZE) == {"ok": [900, 600]}), self.call(SIZE))
        self.assertEqual(self.invoke("enlarge_window"), {"ok": None})

    def test_c_grants(self):
        for expression, expected in GRANTED + UNGRANTED:
            with self.subTest(call=expression):
                self.assertEqual(self.call(expression), expected)

    def test_d_second_launch_opens_the_creation_window(self):
        self.d.switch_to.window(self.main)
        self.assertTrue(self.d.execute_async_script("""
          const done = arguments[arguments.length - 1];
          window.certEvents = [];
          Promise.all(['cert-window-opened', 'cert-window-closed'].map((name) =>
              window.__HOST__.event.listen(name, () => window.certEvents.push(name)))).then(() => done(true));
        """))
        events = lambda: self.d.execute_script("return window.certEvents")
        code, out, err = self.s.launch("--korvo-view=create-certificate")
        self.assertEqual((code, out, err), (0, "", ""))
        self.assertTrue(self.wait(lambda: len(self.d.window_handles) == 2))
        self.assertTrue(self.wait(lambda: events() == ["cert-window-opened"]), events())

        creation = next(h for h in self.d.window_handles if h != self.main)
        self.d.switch_to.window(creation)
        self.wait_ready()
        self.assertEqual(self.d.execute_script("return location.pathname"), "/create")
        self.assertEqual(self.call(SIZE), {"ok": [600, 600]})
        # Owned by "main": the window manager is told it is transient for main.
        wins = x_windows()
        transient = subprocess.run(["xprop", "-id", wins["Create a new Certificate"], "WM_TRANSIENT_FOR"],
                                   capture_output=True, text=True).stdout
        self.assertEqual(int(transient.split("#")[-1].strip(), 16), int(wins["Sigilbox"], 16), transient)
        # Over the centre of main.
        main_rect = self.rect(wins["Sigilbox"])
        rect = self.rect(wins["Create a new Certificate"])
        self.assertAlmostEqual(rect[0] + rect[2] / 2, main_rect[0] + main_rect[2] / 2, delta=2)
        self.assertAlmostEqual(rect[1] + rect[3] / 2, main_rect[1] + main_rect[3] / 2, delta=2)
        self.screenshot("certificate-creation")

        # Asked again while it is open: shown again, no second window.
        self.assertEqual(self.s.launch("--korvo-view=create-certificate"), (0, "", ""))
        self.d.switch_to.window(self.main)
        self.assertTrue(self.wait(lambda: events() == ["cert-window-opened"] * 2), events())
        self.assertEqual(len(self.d.window_handles), 2)

        self.d.switch_to.window(creation)
        self.close_current_window()
        self.assertTrue(self.wait(lambda: len(self.d.window_handles) == 1))
        self.d.switch_to.window(self.main)
        self.assertTrue(self.wait(lambda: events()[-1:] == ["cert-window-closed"]), events())
        self.assertEqual(events(), ["cert-window-opened"] * 2 + ["cert-window-closed"])
        # A second launch with a view the program does not know: the running one says so.
        self.assertEqual(self.s.launch("--korvo-view=nothing"), (0, "", ""))
        self.assertTrue(self.wait(lambda: "Unsupported Sigilbox view: nothing\n" in self.s.output()[1]))
        # The value is another process's: it cannot forge a line or reach the terminal.
        self.assertEqual(self.s.launch("--korvo-view=x\nUnsupported Sigilbox view: forged\x1b[2J"), (0, "", ""))
        shown = "Unsupported Sigilbox view: x\\nUnsupported Sigilbox view: forged\\x1b[2J\n"
        self.assertTrue(self.wait(lambda: shown in self.s.output()[1]), self.s.output()[1])
        self.assertNotIn("\nUnsupported Sigilbox view: forged", self.s.output()[1])

    def close_current_window(self):
        session.close_current_window(self.d)

    def rect(self, window_id):
        info = subprocess.run(["xwininfo", "-id", window_id], capture_output=True, text=True, check=True).stdout
        get = lambda name: int(re.search(rf"^\s*{name}:\s*(-?\d+)", info, re.M).group(1))
        return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")

    def test_e_event_socket_answers_pings(self):
        self.d.switch_to.window(self.main)
        before = self.s.tell("pongs")
        self.s.tell("ping e2e")
        self.assertTrue(self.s.wait_for_service("pongs", before + 1))
        time.sleep(0.3)
        self.assertEqual(self.s.tell("pongs"), before + 1)
        self.assertEqual(self.invoke("retry_connection"), {"ok": None})
        self.assertTrue(self.s.wait_for_service("clients", 1))

    def test_f_memory_after_idle(self):
        pid = next(p for p in map(int, filter(str.isdigit, os.listdir("/proc"))) if exe_of(p) == OPTS.app)
        time.sleep(2)
        kib = process_tree_pss_kib(pid)
        print(f"\nsigilbox PSS after 2 s idle (program and web processes): {kib / 1024:.1f} MiB", file=sys.stderr)
        self.assertGreater(kib, 0)

    def test_g_a_creation_window_closed_at_once_still_reports_it(self):
        self.d.switch_to.window(self.main)
        self.d.execute_script("window.certEvents = []")
        res = self.d.execute_async_script("""
          const done = arguments[arguments.length - 1];
          const invoke = window.__HOST_INTERNALS__.invoke;
          invoke('create_certificate_window', {})
            .then(() => invoke('plugin:window|close', { label: 'certificate-creation' }))
            .then(() => done('closed'), (e) => done('' + e));
        """)
        self.assertEqual(res, "closed")
        events = lambda: self.d.execute_script("return window.certEvents")
        self.assertTrue(self.wait(lambda: events() == ["cert-window-opened", "cert-window-closed"]), events())
        self.assertTrue(self.wait(lambda: self.d.execute_script("return document.hasFocus()")))
        self.assertEqual(len(self.d.window_handles), 1)

    def test_z_closing_main_sends_one_close_frame_and_exits(self):
        self.d.switch_to.window(self.main)
        closes = self.s.tell("closes")
        started = time.time()
        self.close_current_window()
        self.assertEqual(self.s.exit_code(timeout=3), 0)
        self.assertLess(time.time() - started, 3)
        self.assertTrue(self.s.wait_for_service("closes", closes + 1, timeout=2))
        time.sleep(0.2)
        self.assertEqual(self.s.tell("closes"), closes + 1)


class StartedWithTheView(unittest.TestCase):
    def test_main_first_then_the_creation_window(self):
        s = Session(OPTS.app, lambda launcher, env: make_driver(launcher, env, ["--korvo-view=create-certificate"]),
                    prefix="sigilbox-e2e-view-")
        try:
            deadline = time.time() + 30
            while time.time() < deadline and len(s.driver.window_handles) < 2:
                time.sleep(0.1)
            self.assertEqual(len(s.driver.window_handles), 2)
            titles = x_windows()
            self.assertIn("Sigilbox", titles)
            self.assertIn("Create a new Certificate", titles)
            out, err = s.output()
            self.assertEqual(out, "")
            self.assertNotIn("Create Certificate", err)
            self.assertNotIn("Sigilbox view", err)
        finally:
            s.close(session.quit_selenium)


if __name__ == "__main__":
    session.main()
