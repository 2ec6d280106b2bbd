#!/usr/bin/env python3
"""End-to-end tests of stowline's page: the real program under Xvfb with a
window manager, driven through WebKitWebDriver, against the demo SDK service.

    e2e_test.py --app PATH --service PATH --driver PATH --harness DIR --session DIR --screenshots DIR

DIR of --harness holds the host's WebDriver client, DIR of --session the
shared session helper (tools/e2e/session.py: a temporary profile folder that
HOME and the password database both name, the service driven by lines on its
standard input); the service is the line-driven simulated service.
"""

import argparse
import importlib.util
import os
import sys
import time
import unittest

OPTS = None
WebDriver = None  # from the host's harness, loaded in main()
session = None  # tools/e2e/session.py, loaded in main()

POLICY_PORT = 12346

# The footer as a user reads it: its classes and each text in order.
FOOTER = """
const f = document.querySelector('.app-footer');
if (!f) return null;
return { cls: f.className, texts: [...f.querySelectorAll('.footer-info > *')].map((e) => e.textContent) };
"""

CLICK = """
const el = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1]));
if (!el) return false;
el.click();
return true;
"""


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = session.Session(OPTS.app, lambda launcher, env: WebDriver(OPTS.driver, launcher, env),
                                service=[OPTS.service, "--demo", "--port", str(POLICY_PORT)],
                                prefix="stowline-ui-e2e-")
        cls.wd = cls.s.driver
        assert cls.wd.wait_for("return document.readyState === 'complete'", 30), "window main did not load"
        cls.main = cls.wd.handles()[0]
        os.makedirs(OPTS.screenshots, exist_ok=True)
        assert cls.s.wait_for_service("clients", 1), "the event client did not connect"
        assert cls.wd.wait_for("return !!document.querySelector('.app-header')", 15), "the page did not open"

    @classmethod
    def tearDownClass(cls):
        cls.s.close(lambda wd: wd.quit())

    def setUp(self):
        self.wd.switch(self.main)
        self.s.tell("clear")

    def shot(self, name):
        self.wd.screenshot(os.path.join(OPTS.screenshots, name + ".png"))

    def click(self, selector, text=""):
        self.assertTrue(self.wd.run(CLICK, selector, text), f"nothing to click: {selector} {text!r}")

    def footer(self):
        return self.wd.run(FOOTER)

    def wait_footer(self, predicate, timeout=20):
        deadline = time.time() + timeout
        seen = None
        while time.time() < deadline:
            seen = self.footer()
            if predicate(seen):
                return seen
            time.sleep(0.03)
        self.fail(f"footer never reached the state; last seen {seen}")

    # ---- start-up ----

    def test_a_splash_then_header_and_tabs(self):
        wd = self.wd
        wd.run("location.reload()")
        self.assertTrue(wd.wait_for("return !!document.querySelector('.app-loading-container')", 10))
        splash = wd.run("""return [document.querySelector('.app-loading-text')?.textContent,
                                   document.querySelector('.title-bar-text')?.textContent,
                                   !!document.querySelector('.app-header')]""")
        self.assertEqual(splash, ["Loading Stowline...", "Stowline", False])
        self.shot("splash")
        # The full view comes once the splash has shown for a second since the page started.
        shown_at = None
        deadline = time.time() + 5
        while shown_at is None and time.time() < deadline:
            shown_at = wd.run("return document.querySelector('.app-header') ? performance.now() : null")
            time.sleep(0.02)
        self.assertIsNotNone(shown_at, "the splash never ended")
        self.assertGreaterEqual(shown_at, 1000)
        self.assertEqual(wd.run("return document.title"), "Korvo Stowline")
        self.assertEqual(wd.run("return document.querySelector('.header-title').textContent"), "Korvo Stowline")
        self.assertEqual(wd.run("return [...document.querySelectorAll('.header-card-text')].map((e) => e.textContent)"),
                         ["Repository", "Issue Report"])
        self.assertEqual(wd.run("return [...document.querySelectorAll('.tab-item')].map((e) => e.textContent)"),
                         ["Installed Packages", "Advanced SDK Installation", "Extension SDK"])
        self.assertIsNone(self.footer())
        # The page's own font face is in use.
        self.assertTrue(wd.wait_for("return document.fonts.check('14px \"Ardel Sans GUI\"') && "
                                    "[...document.fonts].some((f) => f.status === 'loaded')", 5))
        self.assertTrue(wd.wait_for("return document.querySelectorAll('.tab-content-container.empty').length === 0",
                                    10), "the installed packages never arrived")
        self.shot("main")

    def test_b_tab_switching(self):
        for text in ("Advanced SDK Installation", "Extension SDK", "Installed Packages"):
            with self.subTest(tab=text):
                self.click(".tab-item", text)
                self.assertEqual(self.wd.run("return document.querySelector('.tab-item.active').textContent"), text)
                self.assertEqual(self.wd.run("return document.querySelectorAll('.tab-item.active').length"), 1)
                self.shot("tab-" + text.split()[0].lower())

    # ---- the footer ----

    def open_advanced(self):
        self.click(".tab-item", "Advanced SDK Installation")
        self.assertTrue(self.wd.wait_for("return document.querySelectorAll('.sdk-container-card').length > 0", 10))

    def card_button(self, state):
        """Clicks the first enabled card button of this state (install / uninstall); returns the card's text."""
        label = self.wd.run("""
          const b = [...document.querySelectorAll('.sdk-install-button')].find((e) => !e.disabled &&
              (arguments[0] === 'install' ? e.className === 'sdk-install-button' : e.classList.contains(arguments[0])) &&
              !e.closest('.sdk-container-card').textContent.includes('TV'));
          if (!b) return null;
          b.click();
          return b.closest('.sdk-container-card').querySelector('.sdk-card-text').textContent;
        """, state)
        self.assertIsNotNone(label, f"no card offers {state}")
        return label

    def test_c_running_install_shows_progress_then_hides(self):
        self.open_advanced()
        label = self.card_button("install")
        seen = self.wait_footer(lambda f: f and "%" in f["texts"][-1])
        self.assertIn("with-progress", seen["cls"])
        self.assertEqual(seen["texts"][0], "Installing " + label)
        self.assertRegex(seen["texts"][-1], r"^\d+%$")
        self.assertTrue(self.wd.run("return !!document.querySelector('.footer-progress-indicator')"))
        self.shot("footer-progress")
        self.wait_footer(lambda f: f is None, 30)

    def fail_one(self, state, path, failure):
        self.open_advanced()
        self.s.tell(f"fail POST {path} 500")
        self.card_button(state)
        seen = self.wait_footer(lambda f: f is not None and failure in f["texts"], 30)
        self.assertNotIn("with-progress", seen["cls"])
        self.assertIn(failure, seen["texts"])
        self.assertEqual(seen["texts"][-1], "Show Logs")
        return seen

    def test_d_failed_install_and_uninstall_name_their_operation(self):
        self.fail_one("install", "/api/v1/sdk-install", "SDK Installation Failed. See Korvo logs for details.")
        self.shot("footer-failed-install")
        self.s.tell("clear")
        # A failure stays shown while any card has failed: start from a fresh page.
        self.wd.run("window.reloaded = true; location.reload()")
        self.assertTrue(self.wd.wait_for("return !window.reloaded && !!document.querySelector('.app-header')", 10))
        self.fail_one("uninstall", "/api/v1/sdk-uninstall", "SDK Uninstallation Failed. See Korvo logs for details.")
        self.shot("footer-failed-uninstall")

        # Server log lines reach the panel with their levels; only warnings and errors are listed.
        self.s.tell("text [SVR_LOG] [ERROR] e2e: download <b>failed</b>")
        self.s.tell("text [SVR_LOG] [INFO] e2e: not listed")
        self.s.tell("text [SVR_LOG] [WARN] e2e: retrying")
        self.click(".footer-progress.error")
        self.assertTrue(self.wd.wait_for(
            "return [...document.querySelectorAll('.footer-log-message')].some((e) => e.textContent === 'e2e: retrying')"))
        rows = self.wd.run("""
          return [...document.querySelectorAll('.footer-log-entry')].map((e) => [
              e.querySelector('.footer-log-level').className, e.querySelector('.footer-log-level').textContent,
              e.querySelector('.footer-log-message').textContent,
              /^\\[\\d\\d:\\d\\d:\\d\\d\\]$/.test(e.querySelector('.footer-log-timestamp').textContent)])
            .filter((r) => r[2].startsWith('e2e:'));
        """)
        self.assertEqual(rows, [
            ["footer-log-level footer-log-level-error", "[ERROR]", "e2e: download <b>failed</b>", True],
            ["footer-log-level footer-log-level-warn", "[WARN]", "e2e: retrying", True],
        ])
        self.assertIn("expanded", self.footer()["cls"])
        time.sleep(0.4)  # the height change
        self.shot("footer-logs")

    # ---- the repository window ----

    def test_e_repository_window_opens_at_its_size_and_closes(self):
        wd = self.wd
        before = set(wd.handles())
        self.click(".header-card", "Repository")
        handle = wd.new_handle(before)
        self.assertTrue(wd.wait_for("return !!document.querySelector('.repo-window-overlay')"))
        self.shot("repository-overlay")
        wd.switch(handle)
        self.assertTrue(wd.wait_for("return document.readyState === 'complete'"))
        self.assertEqual(wd.run("return location.pathname"), "/repository")
        self.assertEqual(wd.run("return [window.innerWidth, window.innerHeight]"), [500, 351])
        self.assertFalse(wd.run("return !!document.querySelector('.App')"), "the repository window shows App")
        self.shot("repository-window")
        # Closed after the script has answered: a window gone mid-script leaves its result unread.
        wd.run("setTimeout(() => window.__HOST__.window.getCurrentWindow().close(), 0)")
        deadline = time.time() + 10
        while time.time() < deadline and handle in wd.handles():
            time.sleep(0.05)
        self.assertNotIn(handle, wd.handles())
        wd.switch(self.main)
        self.assertTrue(wd.wait_for("return !document.querySelector('.repo-window-overlay')"))

    # ---- the title bar ----

    def double_click(self, selector):
        found = self.wd.s("POST", "/element", {"using": "css selector", "value": selector})
        element = {"element-6066-11e4-a52e-4f735466cecf": next(iter(found.values()))}
        press = [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        self.wd.s("POST", "/actions", {"actions": [{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "origin": element, "x": 0, "y": 0}] + press + press}]})
        self.wd.s("DELETE", "/actions")

    def maximized(self):
        return self.wd.run_async("""
          window.__HOST__.window.getCurrentWindow().isMaximized().then(done, (e) => done(String(e)));
        """)

    def test_g_double_click_on_the_title_bar_toggles_maximize_once(self):
        # On the title (a drag region: the host toggles) and on the icon image (the bar toggles).
        for selector, expected in ((".title-bar-text", True), (".title-bar-icon img", False)):
            with self.subTest(selector=selector):
                self.double_click(selector)
                deadline = time.time() + 5
                while time.time() < deadline and self.maximized() != expected:
                    time.sleep(0.05)
                time.sleep(0.5)  # a second toggle would land by now
                self.assertIs(self.maximized(), expected)
                label = "Restore" if expected else "Maximize"
                self.assertTrue(self.wd.wait_for(
                    f"return document.querySelector('.title-bar-button.maximize').ariaLabel === '{label}'"))
                if expected:
                    self.shot("maximized")

    # ---- the direct client ----

    def test_f_direct_client_reads_the_service_through_fetch(self):
        if self.s.port != POLICY_PORT:
            self.skipTest(f"port {POLICY_PORT} was taken; the page's policy admits no other")
        answer = self.wd.run_async("""
          window.StowlineApi.getSdkPath().then((v) => done({ ok: v }), (e) => done({ err: String(e) }));
        """)
        self.assertIn("ok", answer, answer)
        # The demo service answers with its SDK folder below its data folder.
        self.assertTrue(answer["ok"]["result"].endswith("/korvo-sdk"), answer)
        self.assertEqual(self.wd.run("return window.StowlineApi.apiBaseUrl"), f"http://127.0.0.1:{POLICY_PORT}/api/v1")


def main():
    parser = argparse.ArgumentParser()
    for name in ("--app", "--service", "--driver", "--harness", "--session", "--screenshots"):
        parser.add_argument(name, required=True)
    global OPTS, WebDriver, session
    OPTS, rest = parser.parse_known_args()
    OPTS.app = os.path.abspath(OPTS.app)
    OPTS.service = os.path.abspath(OPTS.service)
    sys.path.insert(0, OPTS.session)
    import session as shared
    session = shared
    spec = importlib.util.spec_from_file_location("host_e2e", os.path.join(OPTS.harness, "e2e_test.py"))
    harness = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(harness)
    WebDriver = harness.WebDriver
    session.run_under_display("STOWLINE_UI_E2E_XVFB",
                              lambda: unittest.main(argv=[sys.argv[0]] + rest, verbosity=2))


if __name__ == "__main__":
    main()
