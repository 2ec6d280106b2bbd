#!/usr/bin/env python3
"""End-to-end tests of stowline's three tabs and its repository window: the real
program under Xvfb, driven through WebKitWebDriver with selenium, against the demo SDK
service.
Takes the same arguments as e2e_test.py beside it, and opens the program as it does
(stowline_case.py).

The tests run in name order on one program and one service, each going on from the
state the one before left.
"""

import subprocess
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import session
import stowline_case

RESTS = stowline_case.RESTS

CLICK = RESTS + """
const el = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]);
if (!el || rests(el)) return false;
el.click();
return true;
"""

TYPE = """
const el = document.querySelector(arguments[0]);
if (!el) return false;
Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, arguments[1]);
el.dispatchEvent(new Event('input', { bubbles: true }));
return true;
"""

TEXTS = "return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim())"

CARD = RESTS + """
const card = [...document.querySelectorAll('.sdk-container-card')]
    .find((c) => c.querySelector('.sdk-card-text').textContent === arguments[0]);
return card ? { cls: card.className, button: card.querySelector('button').textContent,
                disabled: rests(card.querySelector('button')) } : null;
"""

# Where the element `el` is, and whether it lies across within the window and within
# every ancestor that clips it: nothing pushes it out of view sideways.
SEEN = """
const r = el.getBoundingClientRect();
let inside = r.width > 0 && r.left >= 0 && r.right <= innerWidth;
for (let a = el.parentElement; a && inside; a = a.parentElement) {
  if (getComputedStyle(a).overflow === 'visible') continue;
  const c = a.getBoundingClientRect();
  inside = r.left >= c.left - 0.5 && r.right <= c.right + 0.5;
}
return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, inside };
"""

FOCUSED = """
const el = document.activeElement;
return el && el !== document.body ? { cls: el.className, text: el.textContent.trim() } : null;
"""

PACKAGES_OF = """
const out = [];
let inside = false;
for (const el of document.querySelectorAll('.tree-view .tree-text, .tree-view .sub-tree-text')) {
  if (el.classList.contains('tree-text')) inside = el.textContent === arguments[0];
  else if (inside) out.push(el.textContent);
}
return out;
"""

ROW = """
const row = [...document.querySelectorAll('.ext-tree-container .ext-tree-item')]
    .find((r) => r.querySelector('.ext-tree-label').textContent.startsWith(arguments[0]));
return row ? row.querySelector('.ext-tree-action button').textContent : null;
"""


class LateService(stowline_case.StowlineCase):
    """stowline started before the SDK service, with the Extension SDK tab shown until
    the service comes."""

    @classmethod
    def setUpClass(cls):
        cls.late = None
        cls.open("stowline-late-e2e-", None, ".tab-item")

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            if cls.late:
                cls.late.stdin.close()
                cls.late.wait(10)

    def test_the_shown_tab_lists_what_the_service_has_once_it_answers(self):
        self.until(CLICK, ".tab-item", "Extension SDK", message="no Extension SDK tab")
        self.until("return document.body.textContent.includes('Server is not ready.')")
        # The service starts now, in the program's profile folder.
        self.__class__.late = subprocess.Popen([stowline_case.OPTS.service, "--demo", "--home", self.s.tmp],
                                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.late.stdout.readline()
        rows = self.until(f"const r = {TEXTS.removeprefix('return ')}; return r.length ? r : null",
                          ".repositories-table tbody tr", timeout=30,
                          message="the Extension SDK tab never listed the service's extensions")
        self.assertIn("TV Extensions", " ".join(rows))
        self.assertEqual(self.js("return document.querySelector('.tab-item.active').textContent"), "Extension SDK")
        self.shot("extension-tab-after-late-service")


class Tabs(stowline_case.StowlineCase):
    @classmethod
    def setUpClass(cls):
        cls.open("stowline-tabs-e2e-", [], ".tree-view")

    def click(self, selector, text):
        self.until(CLICK, selector, text, message=f"nothing to click: {selector} {text!r}")

    def type(self, selector, value):
        self.assertTrue(self.js(TYPE, selector, value), selector)

    def texts(self, selector):
        return self.js(TEXTS, selector)

    def tab(self, text):
        self.click(".tab-item", text)

    def close_repository_window(self, handle, focused=False):
        """Closes the repository window once it has loaded (and, when `focused`, has
        the focus), and goes back to window main once its overlay is gone."""
        self.d.switch_to.window(handle)
        self.until("return document.readyState === 'complete'" + (" && document.hasFocus()" if focused else ""))
        session.close_current_window(self.d)
        self.until_closed(handle)
        self.d.switch_to.window(self.main)
        self.until("return !document.querySelector('.repo-window-overlay')")

    def card(self, label):
        return self.js(CARD, label)

    def press_card(self, label):
        self.assertTrue(self.js(RESTS + """
          const card = [...document.querySelectorAll('.sdk-container-card')]
              .find((c) => c.querySelector('.sdk-card-text').textContent === arguments[0]);
          if (!card || rests(card.querySelector('button'))) return false;
          card.querySelector('button').click();
          return true;""", label), label)

    def wait_card(self, label, button, timeout=30):
        return self.until(lambda d: (lambda c: c if c and c["button"] == button else None)(self.card(label)),
                          timeout=timeout, message=lambda: f"{label} never offered {button}: {self.card(label)}")

    # ---- installed packages ----

    def test_a_installed_packages_by_category(self):
        self.tab("Installed Packages")
        self.assertEqual(self.texts(".tree-text"), ["Korvo", "TV", "IOT-Headed + Mobile", "Tools"])
        self.assertEqual(self.texts(".package-count-number"), ["4", "10"])
        self.click(".tree-text", "Tools")
        self.until("return document.querySelectorAll('.sub-tree-text').length === 3")
        self.assertIn("device-bridge (4.2.1)", self.texts(".sub-tree-text"))
        self.assertTrue(self.js("return document.querySelector('.tree-item.selected .tree-text').textContent === 'Tools'"))
        self.shot("packages-tree")

    def seen(self, selector, index=0):
        """Where the `index`th element of `selector` is, and whether the user sees all of it."""
        return self.js("const el = document.querySelectorAll(arguments[0])[arguments[1]];" + SEEN, selector, index)

    def focused(self):
        return self.js(FOCUSED)

    def packages_of(self, category):
        """The package rows shown under `category`, top to bottom."""
        return self.js(PACKAGES_OF, category)

    def tab_to(self, text, back=False, limit=20):
        """Presses Tab (Shift+Tab) until the control reading `text` has the focus; the texts passed."""
        return self.tab_walk(text, lambda f: (f or {}).get("text"), back=back, limit=limit)

    def test_a_keyboard_opens_categories_and_keeps_its_row_while_away(self):
        self.tab("Installed Packages")
        # Tab from the top of the page reaches the first category row.
        session.tab_from_top(self.d, ".tree-item-header")
        self.assertEqual(self.focused(), {"cls": "tree-item-header", "text": "Korvo"})
        # Enter and Space open a category, as a click does; Tab then goes through its
        # package rows before the next category.
        self.keys(Keys.ENTER)
        self.until("return document.querySelector('.tree-item.selected .tree-text')?.textContent === 'Korvo'")
        korvo = self.packages_of("Korvo")
        self.assertEqual(len(korvo), 3)
        self.assertEqual(self.tab_to("TV"), korvo + ["TV"])
        self.keys(Keys.SPACE)
        self.until("return document.querySelector('.tree-item.selected .tree-text')?.textContent === 'TV'")
        self.assertEqual(self.js("return document.querySelector('.package-list-container').scrollTop"), 0)
        tv = self.packages_of("TV")
        self.assertEqual(len(tv), 2)
        self.assertEqual(self.tab_to("IOT-Headed + Mobile"), tv + ["IOT-Headed + Mobile"])
        self.keys(Keys.ENTER)
        self.until("return document.querySelector('.tree-item.selected .tree-text')?.textContent === "
                   "'IOT-Headed + Mobile'")
        self.shot("packages-keyboard")

        # In a short window the first row scrolls out of view while it holds the focus;
        # another window takes the focus meanwhile. Back in this one, the keyboard goes
        # on from that row.
        size = self.d.get_window_size()
        try:
            self.d.set_window_size(416, 309)
            self.until("return innerHeight < 400")
            self.tab_to("Korvo", back=True)
            self.js("const l = document.querySelector('.package-list-container'); l.scrollTop = l.scrollHeight")
            self.until("return document.querySelector('.package-list-container').scrollTop > 0")
            before = self.d.window_handles
            self.js("document.querySelector('.header-card').click()")
            handle = self.new_window(before)
            self.close_repository_window(handle, focused=True)
            self.until("return document.hasFocus()", message="window main never had the focus back")
            self.assertEqual(self.focused(), {"cls": "tree-item-header", "text": "Korvo"})
            self.keys(Keys.TAB)
            self.assertEqual(self.focused()["text"], korvo[0])
        finally:
            self.d.set_window_size(size["width"], size["height"])
            self.until(f"return innerWidth === {size['width']}")

    def test_b_update_check_and_install(self):
        self.tab("Installed Packages")
        self.until("return !!document.querySelector('.update-new-label')", message="no update offered")
        self.shot("packages-update-available")
        self.click(".update-button", "UpdateNew")
        self.until("return !!document.querySelector('.app-footer')", message="the footer did not follow")
        self.until("return document.querySelector('.popup-body')?.textContent === "
                   "'The Korvo SDK has been successfully updated'", timeout=60)
        self.shot("packages-update-installed")
        self.click(".popup-button.ok", "OK")
        self.until("return !document.querySelector('.app-footer')")
        # Up to date now: the button checks again and offers nothing new.
        self.click(".update-button", "Update")
        self.until(RESTS + "return rests(document.querySelector('.update-button'))")
        self.assertFalse(self.js("return !!document.querySelector('.update-new-label')"))
        self.until("return document.querySelector('.package-count-number') !== null && "
                   "[...document.querySelectorAll('.tree-text')].length === 4")

    # ---- SDK versions ----

    def test_c_tv_version_installed_and_uninstalled_with_the_licence(self):
        self.tab("Advanced SDK Installation")
        self.wait_card("9.0 TV", "Install")
        self.press_card("9.0 TV")
        self.until("return !!document.querySelector('.license-dialog-container')")
        self.assertEqual(self.texts(".license-dialog-body-header-title"), ["Emulator Software License Agreement"])
        self.shot("sdk-licence")
        # Closing the licence changes nothing; accepting installs.
        self.click(".license-dialog-close-button", "")
        self.assertEqual(self.card("9.0 TV")["button"], "Install")
        self.assertIsNone(self.js("return document.querySelector('.app-footer')"))
        self.press_card("9.0 TV")
        self.click(".action-button", "Accept")
        seen = self.wait_card("9.0 TV", "Installing...")
        self.assertIn("in-progress", seen["cls"])
        self.assertTrue(self.card("10.0 Korvo")["disabled"])
        footer = self.until("return document.querySelector('.app-footer .footer-info')?.textContent")
        self.assertIn("Installing 9.0 TV", footer)
        self.shot("sdk-installing")
        self.wait_card("9.0 TV", "Uninstall", timeout=60)
        self.until("return !document.querySelector('.app-footer')")
        self.shot("sdk-installed")
        self.press_card("9.0 TV")
        self.wait_card("9.0 TV", "Uninstalling...")
        self.assertIn("Uninstalling 9.0 TV", self.until("return document.querySelector('.app-footer .footer-info')?.textContent"))
        self.wait_card("9.0 TV", "Install", timeout=60)

    # ---- extension SDKs ----

    def extension_rows(self):
        return self.js("""return [...document.querySelectorAll('.repositories-table tbody tr')].map((r) => [
            r.querySelector('.col-name').textContent, r.querySelector('.url-cell').textContent,
            r.querySelector('.activation-toggle').title])""")

    def row_button(self, name, title):
        self.until(RESTS + """
          const row = [...document.querySelectorAll('.repositories-table tbody tr')]
              .find((r) => r.querySelector('.col-name').textContent === arguments[0]);
          const b = row && row.querySelector(`button[title="${arguments[1]}"]`);
          if (!b || rests(b)) return false;
          b.click();
          return true;""", name, title, message=f"{title} of {name}")

    def toasts(self):
        return self.texts(".extension-sdk-toast-message")

    def row_action(self, label):
        return self.js(ROW, label)

    def test_d_extension_added_edited_deactivated_refreshed_removed(self):
        self.tab("Extension SDK")
        self.until("return document.querySelectorAll('.repositories-table tbody tr').length === 4")
        self.click(".tab-add-button", "Add Extension")
        self.until("return document.activeElement?.placeholder === 'Enter extension name'")
        self.type("input[placeholder='Enter extension name']", "Studio Samples")
        self.type("input[placeholder='Enter URL or browse for .zip file']", "https://samples.korvo.example/ext/")
        self.shot("extension-add-dialog")
        self.click(".dialog-actions .btn-primary", "Add")
        self.until("return !document.querySelector('.extension-sdk-dialog')")
        self.assertIn("Extension SDK Studio Samples added", self.toasts())
        self.until("return document.querySelectorAll('.repositories-table tbody tr').length === 5")
        self.assertEqual(self.extension_rows()[-1], ["Studio Samples", "https://samples.korvo.example/ext/", "Deactivate"])

        # A refused add keeps the dialog and what was typed.
        self.click(".tab-add-button", "Add Extension")
        self.type("input[placeholder='Enter extension name']", "Studio Samples")
        self.type("input[placeholder='Enter URL or browse for .zip file']", "/opt/other.zip")
        self.click(".dialog-actions .btn-primary", "Add")
        self.until(lambda d: "Failed to add extension SDK" in self.toasts(), message=lambda: str(self.toasts()))
        self.assertEqual(self.js("return document.querySelector(\"input[placeholder='Enter URL or browse for .zip file']\").value"),
                         "/opt/other.zip")
        self.shot("extension-add-refused")
        self.click(".dialog-actions .btn-secondary", "Cancel")

        self.row_button("Studio Samples", "Edit")
        self.assertEqual(self.texts(".extension-sdk-dialog h3"), ["Edit Extension"])
        self.type("input[placeholder='Enter URL or browse for .zip file']", "/opt/studio-samples.zip")
        self.click(".dialog-actions .btn-primary", "Save")
        self.until(lambda d: ["Studio Samples", "local cache", "Deactivate"] in self.extension_rows())

        # Packages of the new extension are listed; deactivated, a reload of the list drops them.
        self.click(".tab-button", "Packages")
        self.until(lambda d: self.row_action("Studio Samples Tools") == "Install")
        self.click(".tab-button", "Repositories")
        self.row_button("Studio Samples", "Deactivate")
        self.until(lambda d: ["Studio Samples", "local cache", "Activate"] in self.extension_rows())
        self.shot("extension-deactivated")
        self.click(".tab-button", "Packages")
        self.until("return document.querySelectorAll('.ext-tree-item').length > 0")
        self.assertIsNone(self.row_action("Studio Samples Tools"))

        self.click(".tab-button", "Repositories")
        self.row_button("Studio Samples", "Delete")
        self.until("return document.querySelectorAll('.repositories-table tbody tr').length === 4")
        self.assertIn("Extension SDK Studio Samples removed", self.toasts())
        self.shot("extension-removed")

    def test_e_extension_package_installed_with_its_dependencies(self):
        self.tab("Extension SDK")
        self.click(".tab-button", "Packages")
        self.until(lambda d: self.row_action("IoT Headed Samples") == "Install")
        # The list may be rebuilt by a reload the previous test's operations started; a row
        # rebuilt collapsed is expanded again.
        self.until("""
            const row = [...document.querySelectorAll('.ext-tree-container > .ext-tree-item-wrapper')]
              .find((w) => w.querySelector(':scope > .ext-tree-item .ext-tree-label')?.textContent === 'IoT Headed Samples');
            if (!row) return false;
            if ([...row.querySelectorAll('.ext-tree-children .ext-tree-label')].some((e) => e.textContent === 'IoT Board Profiles'))
              return true;
            row.querySelector(':scope > .ext-tree-item .ext-tree-item-chevron[aria-label="Expand"]')?.click();
            return false;""")
        self.js("""[...document.querySelectorAll('.ext-tree-container > .ext-tree-item-wrapper > .ext-tree-item')]
            .find((r) => r.querySelector('.ext-tree-label').textContent === 'IoT Headed Samples')
            .querySelector('.btn-install').click()""")
        self.until(lambda d: self.row_action("IoT Headed Samples") == "Installing...", message="no running install shown")
        self.shot("extension-package-installing")
        self.until(lambda d: "Package iot-headed-samples installed with iot-board-profiles" in self.toasts(),
                   timeout=60, message=lambda: str(self.toasts()))
        self.until(lambda d: self.row_action("IoT Headed Samples") == "Uninstall All")
        self.js("""[...document.querySelectorAll('.ext-tree-container .ext-tree-item')]
            .find((r) => r.querySelector('.ext-tree-label').textContent === 'IoT Headed Samples')
            .querySelector('.ext-tree-label').click()""")
        self.until("return document.querySelector('.extension-sdk-detail-panel .status-installed')"
                   "?.textContent === '✓ Installed'")
        self.shot("extension-package-installed")

        # The keyboard reaches a row's expander and its label, in reading order: Enter
        # unfolds the row, Space folds it again, Enter on the label shows its details.
        session.tab_from_top(self.d, ".ext-tree-item-chevron")
        first = self.js("return document.querySelector('.ext-tree-container .ext-tree-label').textContent")
        self.assertIn("ext-tree-item-chevron", (self.focused() or {}).get("cls", ""))
        self.keys(Keys.ENTER)
        children = "document.querySelector('.ext-tree-container > .ext-tree-item-wrapper:first-child .ext-tree-children')"
        self.until(f"return !!{children}")
        self.keys(Keys.SPACE)
        self.until(f"return !{children}")
        self.keys(Keys.TAB)
        self.assertEqual(self.focused()["text"], first)
        self.keys(Keys.ENTER)
        name = self.until("return document.querySelector('.extension-sdk-detail-panel .detail-table td:nth-child(2)')"
                          "?.textContent")
        self.assertTrue(first.startswith("TV Media Player"), first)
        self.assertEqual(name, "tv-media-player")

    # ---- the repository window ----

    def test_f_repository_window_refuses_then_applies_and_main_reloads(self):
        # Something beyond the baseline first: the change of repository resets it.
        self.tab("Advanced SDK Installation")
        self.wait_card("10.0 Korvo", "Install")
        self.press_card("10.0 Korvo")
        self.wait_card("10.0 Korvo", "Uninstall", timeout=60)
        self.until("return !document.querySelector('.app-footer')")

        before = self.d.window_handles
        self.click(".header-card-text", "Repository")
        handle = self.new_window(before)
        self.d.switch_to.window(handle)
        self.until("return !!document.querySelector('#repo-korvo-url')")
        saved = self.js("return document.querySelector('#repo-korvo-url').value")
        self.assertTrue(saved.endswith("/packages/korvo_sdk/"), saved)
        self.assertEqual(self.texts(".status-column-name"), ["Korvo Repository, PACKAGE_SERVER", "TV Repository, PACKAGE_SERVER"])
        self.assertTrue(self.js(RESTS + "return rests(document.querySelector('.apply-button'))"))
        self.shot("repository-loaded")

        self.type("#repo-korvo-url", "https://mirror.example/sdk/stable/")
        self.assertEqual(self.texts(".status-column-name")[0], "Korvo, UNKNOWN")
        self.click(".apply-button", "Apply")
        text = self.until("return document.querySelector('.repo-config-error .popup-body')?.textContent")
        self.assertEqual(text, "Invalid Korvo repository URL: URL does not match any valid Korvo SDK URL patterns. "
                               "Please use an official Korvo SDK URL, internal Brevane repository URL, or package "
                               "server URL.\n\nSee 'Korvo Log' for more details")
        self.shot("repository-refused")
        self.click(".popup-button.ok", "OK")
        self.assertEqual(self.js("return document.querySelector('#repo-korvo-url').value"), "https://mirror.example/sdk/stable/")

        studio = saved.replace("/packages/korvo_sdk/", "/packages/korvo_studio/")
        self.type("#repo-korvo-url", studio)
        self.assertEqual(self.texts(".status-column-name")[0], "Korvo Repository, PACKAGE_SERVER")
        self.click(".apply-button", "Apply")
        self.until("return !!document.querySelector('.popup-progress-bar')")
        self.shot("repository-applying")
        self.until("return document.querySelector('.popup-header-text')?.textContent === 'Setup Success'", timeout=60,
                   message=lambda: str(self.js("return document.querySelector('.popup-body')?.textContent")))
        self.shot("repository-applied")
        # OK closes the window: pressed after the script has answered.
        self.js("setTimeout(() => document.querySelector('.popup-button.ok').click(), 300); return true")
        self.until_closed(handle)

        # Window main follows: the reset took the extra version away and the new
        # package lists bring an update.
        self.d.switch_to.window(self.main)
        self.until("return !document.querySelector('.repo-window-overlay')")
        self.wait_card("10.0 Korvo", "Install")
        self.tab("Installed Packages")
        self.until("return !!document.querySelector('.update-new-label')")
        self.shot("repository-main-reloaded")

    # ---- what a user does twice or out of order ----

    UPDATE = RESTS + """
      const b = document.querySelector('.update-button');
      const f = document.querySelector('.app-footer .footer-info');
      return b && { disabled: rests(b), cls: b.className, badge: !!b.querySelector('.update-new-label'),
                    footer: f ? f.textContent : null };
    """

    def test_f_update_button_stays_readable_during_an_sdk_operation(self):
        # The repository change of the test before brought an update.
        self.tab("Installed Packages")
        self.until("return !!document.querySelector('.update-new-label')", message="no update offered")
        self.tab("Advanced SDK Installation")
        self.wait_card("10.0 Korvo", "Install")
        self.press_card("10.0 Korvo")
        self.wait_card("10.0 Korvo", "Installing...")
        self.tab("Installed Packages")
        self.until("return !!document.querySelector('.update-button')")
        seen = self.js(RESTS + """
          const b = document.querySelector('.update-button');
          const text = b.querySelector('.update-button-text').getBoundingClientRect();
          const badge = b.querySelector('.update-new-label')?.getBoundingClientRect();
          const box = b.getBoundingClientRect();
          return { disabled: rests(b), footer: !!document.querySelector('.app-footer'),
                   textInside: text.left >= box.left && text.right <= box.right,
                   covered: !!badge && badge.left < text.right && badge.right > text.left };""")
        self.shot("update-during-sdk-operation")
        self.assertEqual(seen, {"disabled": True, "footer": True, "textInside": True, "covered": False})
        self.tab("Advanced SDK Installation")
        self.wait_card("10.0 Korvo", "Uninstall", timeout=60)
        self.until("return !document.querySelector('.app-footer')")
        self.tab("Installed Packages")
        self.until("return !!document.querySelector('.update-new-label')", message="the badge did not come back")

    def test_g_leaving_and_entering_the_tab_mid_update_keeps_it_running(self):
        # The repository change of the test before brought an update.
        self.tab("Installed Packages")
        self.until("return !!document.querySelector('.update-new-label')", message="no update offered")
        self.click(".update-button", "UpdateNew")
        self.tab("Advanced SDK Installation")
        card = self.until(lambda d: self.card("10.0 Korvo"))
        self.shot("update-cards-locked")
        self.tab("Installed Packages")
        self.until("return !!document.querySelector('.update-button')")
        # Long enough for the check the tab makes on display to answer.
        time.sleep(0.4)
        seen = self.js(self.UPDATE)
        self.shot("update-tab-entered-again")
        self.assertTrue(seen["disabled"], seen)
        self.assertFalse(seen["badge"], seen)
        self.assertTrue((seen["footer"] or "").startswith("Updating Korvo Package"), seen)
        # The update locked the version cards too.
        self.assertTrue(card["disabled"], card)
        self.assertIn("disabled", card["cls"])
        # The one update ends and the footer goes; its popup went with the tab that
        # started it, so the tab now shown opens none.
        self.until("return !document.querySelector('.app-footer')", timeout=60)
        self.assertIsNone(self.js("return document.querySelector('.popup-body')?.textContent ?? null"))
        self.until(RESTS + "return !rests(document.querySelector('.update-button'))")
        self.assertIsNone(self.js("return document.querySelector('.popup-body')?.textContent ?? null"))

    def test_h_a_double_click_on_repository_opens_one_window(self):
        card = self.d.find_element(By.XPATH, "//button[contains(@class,'header-card')][.//*[text()='Repository']]")
        # A double click as the pointer makes it, and two clicks handled before the
        # first has heard back from the host (a busy machine).
        quick_pair = "arguments[0].click(); arguments[0].click();"
        for name, double in (("pointer", lambda: ActionChains(self.d).double_click(card).perform()),
                             ("same-task", lambda: self.js(quick_pair, card))):
            with self.subTest(click=name):
                self.d.switch_to.window(self.main)
                before = self.d.window_handles
                double()
                handle = self.new_window(before)
                self.until("return !!document.querySelector('.repo-window-overlay')")
                # A second window (or the failure of asking for one) would show by now.
                time.sleep(1.5)
                self.assertEqual(set(self.d.window_handles) - set(before), {handle})
                self.assertTrue(self.js("return !!document.querySelector('.repo-window-overlay')"), "main undimmed")
                self.shot(f"repository-double-click-{name}")
                self.close_repository_window(handle)

    # ---- long texts and a shorter page ----

    LONG_NAME = ("LongExtensionName" * 15)[:240]  # no blank
    LONG_URL = "https://samples.korvo.example/" + "nested-folder/" * 20

    def assert_seen(self, selector, count=None):
        """Every element of `selector` (at least one; `count` when given) lies in view."""
        n = self.js("return document.querySelectorAll(arguments[0]).length", selector)
        self.assertGreater(n, 0, selector)
        if count is not None:
            self.assertEqual(n, count, selector)
        for i in range(n):
            seen = self.seen(selector, i)
            self.assertTrue(seen["inside"], f"{selector} #{i} out of view: {seen}")

    def test_i_long_names_and_urls_keep_every_action_in_view(self):
        self.assertEqual(len(self.LONG_NAME), 240)
        self.tab("Extension SDK")
        self.until("return document.querySelectorAll('.repositories-table tbody tr').length === 4")
        self.click(".tab-add-button", "Add Extension")
        self.type("input[placeholder='Enter extension name']", self.LONG_NAME)
        self.type("input[placeholder='Enter URL or browse for .zip file']", self.LONG_URL)
        self.click(".dialog-actions .btn-primary", "Add")
        self.until("return !document.querySelector('.extension-sdk-dialog')")
        self.until("return document.querySelectorAll('.repositories-table tbody tr').length === 5")
        self.js("[...document.querySelectorAll('.repositories-table tbody tr')].at(-1)"
                ".querySelector('.col-name').click()")
        self.until("return !!document.querySelector('.details-table')")
        self.js("document.querySelectorAll('.extension-sdk-toast-close').forEach((b) => b.click())")
        self.shot("extension-long-name")
        table = self.js("""const t = document.querySelector('.repositories-table');
                           return [t.scrollWidth, t.parentElement.clientWidth]""")
        self.assertLessEqual(table[0], table[1], "the table is wider than its area")
        self.assert_seen(".repositories-table th")
        self.assert_seen(".repositories-table .btn-action", 10)
        self.assert_seen(".details-table th", 4)
        self.assert_seen(".details-table td", 4)
        row = self.js("""const r = [...document.querySelectorAll('.repositories-table tbody tr')].at(-1);
                         return [r.querySelector('.col-name').title, r.querySelector('.url-cell').title]""")
        self.assertEqual(row, [self.LONG_NAME, self.LONG_URL])

        # Its package, in the tree and in the details panel.
        self.click(".tab-button", "Packages")
        label = self.LONG_NAME + " Tools"
        self.until(lambda d: self.row_action(label) == "Install", message="no package of the long-named extension")
        self.js("""[...document.querySelectorAll('.ext-tree-container .ext-tree-label')]
            .find((e) => e.textContent === arguments[0]).click()""", label)
        self.until("return !!document.querySelector('.extension-sdk-detail-panel')")
        self.shot("extension-long-package")
        self.assert_seen(".ext-tree-container .ext-tree-action button")
        self.assert_seen(".extension-sdk-detail-panel-close", 1)
        panel = self.js("""const p = document.querySelector('.extension-sdk-detail-panel');
                           return [p.scrollWidth, p.clientWidth]""")
        self.assertLessEqual(panel[0], panel[1], "the details panel scrolls sideways")

        self.click(".tab-button", "Repositories")
        self.js("[...document.querySelectorAll('.repositories-table tbody tr')].at(-1)"
                ".querySelector('button[title=\"Delete\"]').click()")
        self.until("return document.querySelectorAll('.repositories-table tbody tr').length === 4")

    def test_j_version_cards_keep_three_columns_with_the_logs_open(self):
        self.tab("Advanced SDK Installation")
        self.wait_card("8.0 Korvo", "Install")
        self.s.tell("fail POST /api/v1/sdk-install 500")
        try:
            self.press_card("8.0 Korvo")
            self.until(lambda d: "error" in (self.card("8.0 Korvo") or {}).get("cls", "").split(), timeout=60,
                       message="the install did not fail")
            self.click(".footer-progress.error", "Show Logs")
            self.until("return document.querySelector('.app-footer')?.getBoundingClientRect().height === 140")
            self.shot("sdk-logs-open")
            page = self.js("""
              const a = document.querySelector('.advancedSdk');
              const tops = [...a.querySelectorAll('.sdk-container-card')].map((c) => c.offsetTop);
              return { scrolls: a.scrollHeight > a.clientHeight, firstRow: tops.filter((t) => t === tops[0]).length,
                       right: Math.max(...[...a.querySelectorAll('.sdk-container-card')]
                                           .map((c) => c.getBoundingClientRect().right)),
                       edge: a.getBoundingClientRect().left + a.clientWidth };""")
            self.assertTrue(page["scrolls"], page)
            self.assertEqual(page["firstRow"], 3, page)
            self.assertLessEqual(page["right"], page["edge"], page)
        finally:
            self.s.tell("clear")
        # Installed after all, the card leaves the failure and the footer goes.
        self.press_card("8.0 Korvo")
        self.wait_card("8.0 Korvo", "Uninstall", timeout=60)
        self.until("return !document.querySelector('.app-footer')")


if __name__ == "__main__":
    session.main()
