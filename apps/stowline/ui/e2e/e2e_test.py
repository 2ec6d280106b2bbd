#!/usr/bin/env python3
"""End-to-end tests of stowline's page: the real program under Xvfb with a
window manager, driven through WebKitWebDriver with selenium, against the demo SDK
service.

    e2e_test.py --app PATH --service PATH --driver PATH --screenshots DIR [unittest args]

stowline_case.py beside it opens the program (tools/e2e/session.py: a temporary
profile folder that HOME and the password database both name, the selenium driver on
the program, the service driven by lines on its standard input).
"""

import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

import session
import stowline_case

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

# The signs the page's texts hold: the warning of a failed update check (emoji
# form), the notices' marks, a package not installed, the licence's copyright.
SIGNS = ["\u26a0\ufe0f", "\u26a0", "\u2713", "\u00d7", "\u25cb", "\u00a9"]


class Page(stowline_case.StowlineCase):
    @classmethod
    def setUpClass(cls):
        cls.open("stowline-ui-e2e-", ["--port", str(POLICY_PORT)], ".app-header")

    def setUp(self):
        super().setUp()
        self.s.tell("clear")

    def click(self, selector, text=""):
        self.assertTrue(self.js(CLICK, selector, text), f"nothing to click: {selector} {text!r}")

    def footer(self):
        return self.js(FOOTER)

    def wait_footer(self, predicate, timeout=30):
        """The footer once predicate(footer) holds."""
        seen = []

        def reached(d):
            seen[:] = [d.execute_script(FOOTER)]
            return predicate(seen[0]) and {"footer": seen[0]}

        return self.until(reached, timeout=timeout,
                          message=lambda: f"footer never reached the state; last seen {seen}")["footer"]

    # ---- start-up ----

    def test_a_splash_then_header_and_tabs(self):
        self.js("location.reload()")
        # Read in the same poll that finds the splash: on a loaded machine it may be gone by the next.
        splash = self.until("""return document.querySelector('.app-loading-container') &&
                                      [document.querySelector('.app-loading-text')?.textContent,
                                       document.querySelector('.title-bar-text')?.textContent,
                                       !!document.querySelector('.app-header')]""")
        self.assertEqual(splash, ["Loading Stowline...", "Stowline", False])
        self.shot("splash")
        # The full view comes once the splash has shown for a second since the page started.
        shown_at = self.until("return document.querySelector('.app-header') ? performance.now() : null",
                              message="the splash never ended")
        self.assertGreaterEqual(shown_at, 1000)
        self.assertEqual(self.js("return document.title"), "Korvo Stowline")
        self.assertEqual(self.js("return document.querySelector('.header-title').textContent"), "Korvo Stowline")
        self.assertEqual(self.js("return [...document.querySelectorAll('.header-card-text')].map((e) => e.textContent)"),
                         ["Repository", "Issue Report"])
        self.assertEqual(self.js("return [...document.querySelectorAll('.tab-item')].map((e) => e.textContent)"),
                         ["Installed Packages", "Advanced SDK Installation", "Extension SDK"])
        self.assertIsNone(self.footer())
        # The page's own font face is in use.
        self.until("return document.fonts.check('14px \"Ardel Sans GUI\"') && "
                   "[...document.fonts].some((f) => f.status === 'loaded')")
        self.until("return document.querySelectorAll('.tab-content-container.empty').length === 0",
                   message="the installed packages never arrived")
        self.shot("main")

    def test_b_tab_switching(self):
        for text in ("Advanced SDK Installation", "Extension SDK", "Installed Packages"):
            with self.subTest(tab=text):
                self.click(".tab-item", text)
                self.assertEqual(self.js("return document.querySelector('.tab-item.active').textContent"), text)
                self.assertEqual(self.js("return document.querySelectorAll('.tab-item.active').length"), 1)
                self.shot("tab-" + text.split()[0].lower())

    # ---- the footer ----

    def open_advanced(self):
        self.click(".tab-item", "Advanced SDK Installation")
        self.until("return document.querySelectorAll('.sdk-container-card').length > 0")

    def card_button(self, state):
        """Clicks the first enabled card button of this state (install / uninstall); returns the card's text."""
        label = self.js(stowline_case.RESTS + """
          const b = [...document.querySelectorAll('.sdk-install-button')].find((e) => !rests(e) &&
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
        self.assertTrue(self.js("return !!document.querySelector('.footer-progress-indicator')"))
        self.shot("footer-progress")
        self.wait_footer(lambda f: f is None, 60)

    def fail_one(self, state, path, failure):
        self.open_advanced()
        self.s.tell(f"fail POST {path} 500")
        self.card_button(state)
        seen = self.wait_footer(lambda f: f is not None and failure in f["texts"], 60)
        self.assertNotIn("with-progress", seen["cls"])
        self.assertIn(failure, seen["texts"])
        self.assertEqual(seen["texts"][-1], "Show Logs")
        return seen

    def test_d_failed_install_and_uninstall_name_their_operation(self):
        self.fail_one("install", "/api/v1/sdk-install", "SDK Installation Failed. See Korvo logs for details.")
        self.shot("footer-failed-install")
        self.s.tell("clear")
        # A failure stays shown while any card has failed: start from a fresh page.
        self.js("window.reloaded = true; location.reload()")
        self.until("return !window.reloaded && !!document.querySelector('.app-header')")
        self.fail_one("uninstall", "/api/v1/sdk-uninstall", "SDK Uninstallation Failed. See Korvo logs for details.")
        self.shot("footer-failed-uninstall")

        # Server log lines reach the panel with their levels; only warnings and errors are listed.
        self.s.tell("text [SVR_LOG] [ERROR] e2e: download <b>failed</b>")
        self.s.tell("text [SVR_LOG] [INFO] e2e: not listed")
        self.s.tell("text [SVR_LOG] [WARN] e2e: retrying")
        self.click(".footer-progress.error")
        self.until(
            "return [...document.querySelectorAll('.footer-log-message')].some((e) => e.textContent === 'e2e: retrying')")
        rows = self.js("""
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
        self.shot("footer-logs")  # once the height change has ended

    # ---- the repository window ----

    def test_e_repository_window_opens_at_its_size_and_closes(self):
        before = self.d.window_handles
        self.click(".header-card", "Repository")
        handle = self.new_window(before)
        self.until("return !!document.querySelector('.repo-window-overlay')")
        self.shot("repository-overlay")
        self.d.switch_to.window(handle)
        self.until("return document.readyState === 'complete'")
        self.assertEqual(self.js("return location.pathname"), "/repository")
        self.assertEqual(self.js("return [window.innerWidth, window.innerHeight]"), [500, 351])
        self.assertFalse(self.js("return !!document.querySelector('.App')"), "the repository window shows App")
        self.shot("repository-window")
        session.close_current_window(self.d)
        self.until_closed(handle)
        self.d.switch_to.window(self.main)
        self.until("return !document.querySelector('.repo-window-overlay')")

    # ---- the title bar ----

    def maximized(self):
        return self.d.execute_async_script("""
          const done = arguments[arguments.length - 1];
          window.__HOST__.window.getCurrentWindow().isMaximized().then(done, (e) => done(String(e)));
        """)

    def test_g_double_click_on_the_title_bar_toggles_maximize_once(self):
        # On the title (a drag region: the host toggles) and on the icon image (the bar toggles).
        for selector, expected in ((".title-bar-text", True), (".title-bar-icon img", False)):
            with self.subTest(selector=selector):
                ActionChains(self.d).double_click(self.d.find_element(By.CSS_SELECTOR, selector)).perform()
                self.until(lambda d: self.maximized() == expected, timeout=15)
                time.sleep(0.5)  # a second toggle would land by now
                self.assertIs(self.maximized(), expected)
                label = "Restore" if expected else "Maximize"
                self.until(f"return document.querySelector('.title-bar-button.maximize').ariaLabel === '{label}'")
                if expected:
                    self.shot("maximized")

    # ---- the direct client ----

    def test_f_direct_client_reads_the_service_through_fetch(self):
        if self.s.port != POLICY_PORT:
            self.skipTest(f"port {POLICY_PORT} was taken; the page's policy admits no other")
        answer = self.d.execute_async_script("""
          const done = arguments[arguments.length - 1];
          window.StowlineApi.getSdkPath().then((v) => done({ ok: v }), (e) => done({ err: String(e) }));
        """)
        self.assertIn("ok", answer, answer)
        # The demo service answers with its SDK folder below its data folder.
        self.assertTrue(answer["ok"]["result"].endswith("/korvo-sdk"), answer)
        self.assertEqual(self.js("return window.StowlineApi.apiBaseUrl"), f"http://127.0.0.1:{POLICY_PORT}/api/v1")

    def test_h_every_sign_the_texts_use_draws(self):
        # Each sign as the page's own font draws it, against a code point no font has:
        # the same picture means the sign drew as the missing-glyph box.
        drawn = self.js("""
            const font = getComputedStyle(document.body).font.replace(/\\d+(\\.\\d+)?px/, '40px');
            const draw = (text) => {
              const c = document.createElement('canvas');
              c.width = 64;
              c.height = 64;
              const g = c.getContext('2d');
              g.font = font;
              g.fillText(text, 4, 48);
              return c.toDataURL();
            };
            const missing = draw('\\u0378');
            return Object.fromEntries(arguments[0].map((t) => [t, draw(t) !== missing]));""", SIGNS)
        self.assertEqual(drawn, {sign: True for sign in SIGNS})

    # ---- the extension SDK tab's notices ----

    def notices(self):
        """Each notice as a user reads it: its text, its tooltip, whether it shows whole
        and how many lines it takes."""
        return self.js("""
            return [...document.querySelectorAll('.extension-sdk-toast-message')].map((m) => ({
              text: m.textContent, title: m.title, whole: m.scrollHeight <= m.clientHeight + 1,
              lines: Math.round(m.getBoundingClientRect().height / parseFloat(getComputedStyle(m).lineHeight)) }));""")

    def add_extension(self, name):
        # A press on Add Extension while the tab's first load runs does nothing, as it
        # does for a user.
        self.until(stowline_case.EXTENSION_TAB_LOADED)
        self.click(".tab-add-button")
        self.until("return !!document.querySelector('.extension-sdk-dialog')")
        self.d.find_element(By.CSS_SELECTOR, "[placeholder='Enter extension name']").send_keys(name)
        self.d.find_element(By.CSS_SELECTOR, "[placeholder='Enter URL or browse for .zip file']").send_keys(
            "https://repo.example/extensions/long/")
        self.click(".extension-sdk-dialog .btn-primary", "Add")
        self.until("return !document.querySelector('.extension-sdk-dialog')")

    def notice(self, title):
        """The notice whose whole text (its tooltip) is `title`, once it shows."""
        return self.until(lambda d: next((n for n in self.notices() if n["title"] == title), None),
                          message=lambda: f"no notice {title!r}: {self.notices()}")

    def test_i_a_notice_about_a_long_name_still_tells_how_it_ended(self):
        # Each longer than two lines of the notice hold.
        bare = "my-very-long-extension-name-with-no-blanks-that-goes-on" + "-and-on" * 8 + "-to-the-end"
        spaced = "My Very Long Extension Name With Blanks That Goes On" + " And On" * 6 + " To The End"
        self.click(".tab-item", "Extension SDK")
        self.add_extension(bare)
        # Whole within two lines, ending with how the step ended, clear of Add Extension.
        notice = self.notice(f"Extension SDK {bare} added")
        self.assertRegex(notice["text"], r"^Extension SDK my-very-long-[^ ]+…[^ ]+-to-the-end added$")
        self.assertTrue(notice["whole"] and notice["lines"] <= 2, notice)
        apart = self.js("""
            const a = document.querySelector('.extension-sdk-toast').getBoundingClientRect();
            const b = document.querySelector('.tab-add-button').getBoundingClientRect();
            return a.bottom <= b.top || b.bottom <= a.top || a.right <= b.left || b.right <= a.left;""")
        self.assertTrue(apart, "the notice covers Add Extension")
        self.shot("notice-long-name")

        # The same name deactivated reads apart from added; a name with blanks is cut the same way.
        self.js("[...document.querySelectorAll('.repositories-table tbody tr')]"
                ".find((r) => r.textContent.includes(arguments[0])).querySelector('.activation-toggle').click()", bare)
        notice = self.notice(f"Extension SDK {bare} deactivated")
        self.assertRegex(notice["text"], r"^Extension SDK my-very-long-[^ ]+…[^ ]+-to-the-end deactivated$")
        self.assertTrue(notice["whole"] and notice["lines"] <= 2, notice)
        self.add_extension(spaced)
        notice = self.notice(f"Extension SDK {spaced} added")
        self.assertRegex(notice["text"], r"^Extension SDK My Very Long .+….+ To The End added$")
        self.assertTrue(notice["whole"] and notice["lines"] <= 2, notice)
        self.shot("notices-long-names")

    # Where the last word of the notice whose tooltip is `title` is drawn: its text, whether
    # that ends with the word, and whether each piece of the word lies inside the notice's box.
    DRAWN_END = """
        const m = [...document.querySelectorAll('.extension-sdk-toast-message')].find((e) => e.title === arguments[0]);
        if (!m) return null;
        const text = m.textContent, word = arguments[1], at = text.length - word.length;
        if (!text.endsWith(' ' + word)) return { text, ends: false };
        const range = document.createRange();
        range.setStart(m.firstChild, at);
        range.setEnd(m.firstChild, text.length);
        const box = m.getBoundingClientRect();
        const pieces = [...range.getClientRects()];
        const inside = pieces.length > 0 && pieces.every((r) => r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5
          && r.left >= box.left - 0.5 && r.right <= box.right + 0.5);
        return { text, ends: true, inside, whole: m.scrollHeight <= m.clientHeight + 1 };"""

    def drawn_end(self, title, word):
        """The notice `title` once it shows, with where its last word, `word`, is drawn."""
        return self.until(lambda d: d.execute_script(self.DRAWN_END, title, word),
                          message=lambda: f"no notice {title!r}: {self.notices()}")

    def test_k_a_notice_about_a_name_in_wide_capitals_draws_how_it_ended(self):
        # Wide capitals fill two lines of a notice with far fewer letters than plain ones.
        name = "WM" * 48
        self.click(".tab-item", "Extension SDK")
        self.add_extension(name)
        end = self.drawn_end(f"Extension SDK {name} added", "added")
        self.assertTrue(end["ends"] and end["inside"] and end["whole"], end)
        self.assertRegex(end["text"], r"^Extension SDK WM[WM]*…[WM]*WM added$")
        self.js("[...document.querySelectorAll('.repositories-table tbody tr')]"
                ".find((r) => r.textContent.includes(arguments[0])).querySelector('.activation-toggle').click()", name)
        end = self.drawn_end(f"Extension SDK {name} deactivated", "deactivated")
        self.assertTrue(end["ends"] and end["inside"] and end["whole"], end)
        self.assertRegex(end["text"], r"^Extension SDK WM[WM]*…[WM]*WM deactivated$")
        self.shot("notice-wide-capitals")

    # ---- the repository window's progress ----

    def test_j_repository_progress_fits_its_box(self):
        before = self.d.window_handles
        self.click(".header-card", "Repository")
        handle = self.new_window(before)
        self.d.switch_to.window(handle)
        self.until("return !!document.querySelector('#repo-korvo-url')")
        # Every state the progress box passes through, as it is drawn.
        self.js("""
            window.progressBoxes = [];
            new MutationObserver(() => {
              const body = document.querySelector('.repo-config .popup-body');
              if (body?.querySelector('.popup-progress-bar'))
                window.progressBoxes.push([body.scrollWidth, body.clientWidth, body.scrollHeight, body.clientHeight]);
            }).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });""")
        field = self.d.find_element(By.CSS_SELECTOR, "#repo-korvo-url")
        field.clear()
        field.send_keys("https://packages.korvo.example/packages/korvo_sdk/e2e/")
        self.click(".apply-button")
        self.until("return !!document.querySelector('.repo-config .popup-progress-bar')")
        self.shot("repository-progress")
        self.until("return document.querySelector('.popup-header-text')?.textContent === 'Setup Success'", timeout=60)
        boxes = self.js("return window.progressBoxes")
        self.assertTrue(boxes)
        self.assertEqual([b for b in boxes if b[0] > b[1] or b[2] > b[3]], [], "the progress box scrolls")
        # OK closes the window: pressed a moment after this script has answered.
        self.js("setTimeout(() => document.querySelector('.popup-button.ok').click(), 100)")
        self.until_closed(handle)
        self.d.switch_to.window(self.main)
        self.until("return !document.querySelector('.repo-window-overlay')")


if __name__ == "__main__":
    session.main()
