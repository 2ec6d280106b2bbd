#!/usr/bin/env python3
"""stowline as a person starts it and meets it at the keyboard: the program without
--automation (its web view handles the focus as for a user), under Xvfb with openbox,
keys and pointer presses through the X server (tools/e2e/desktop.py), against the
demo SDK service. No WebDriver: what a key did is told by the requests the service
gets and by what the window shows.

    desktop_e2e_test.py --app PATH --service PATH --driver PATH --screenshots DIR

The tests run in name order on one program and one service; each starts where the
one before left the window.
"""

import os
import time
import unittest

import desktop
import session

OPTS = session.options("app", "service", "driver", "screenshots")

EXTENSIONS = "/api/v1/extension-sdk"

# From the program's start, the Tab stops of the top of the window, in order.
TITLE_BAR = ["Minimize", "Maximize", "Close"]
HEADER = ["Repository", "Issue Report"]
TABS = ["Installed Packages", "Advanced SDK Installation", "Extension SDK"]


class Desktop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.p, cls.win, cls.unfocused = desktop.start(OPTS.app, "Stowline", ("GET", "/api/v1/installed-pkg-list"),
                                                      service=[OPTS.service, "--demo"], prefix="stowline-desktop-e2e-")

    @classmethod
    def tearDownClass(cls):
        cls.p.close()

    def setUp(self):
        if self.p.active_window() != self.win:
            self.p.activate(self.win)

    def shot(self, name=None):
        """The window once it has settled, saved as `name` when given."""
        return self.p.settled(self.win, path=name and os.path.join(OPTS.screenshots, name + ".png"))

    def ring_box(self, picture):
        """Where the window differs from how it looked with nothing focused: the focused
        control and its ring, on a page that has not changed otherwise."""
        return desktop.changed_box(self.unfocused, picture)

    def added(self):
        return self.p.s.requests("POST", EXTENSIONS)

    # ---- the page: Tab and Shift+Tab go round it ----

    def test_a_shift_tab_from_the_first_control_goes_to_the_last(self):
        self.p.keys("Tab")
        first = self.ring_box(self.shot("first-control-focused"))
        self.assertIsNotNone(first, "Tab focused nothing")
        width, height = self.unfocused.size
        self.assertGreater(first[0], width * 0.6, f"the first Tab stop is not the title bar's Minimize: {first}")
        self.assertLess(first[3], 50, f"the first Tab stop is not in the title bar: {first}")

        self.p.keys("shift+Tab")
        last = self.ring_box(self.shot("last-control-after-shift-tab"))
        self.assertIsNotNone(last, "Shift+Tab from the first control took the focus out of the page")
        # The last control of the Installed Packages tab: its last category row.
        self.assertGreater(last[1], 150, f"Shift+Tab did not reach the last control: {last}")

        self.p.keys("Tab")
        self.assertEqual(self.ring_box(self.shot("first-control-after-tab")), first, "Tab from the last control did not go round")

        # Quick presses, as a held key repeats them, move one stop each as slow ones do.
        self.p.keys("shift+Tab", "shift+Tab", "shift+Tab")
        slow = self.ring_box(self.shot())
        self.p.keys("Tab", "Tab", "Tab")
        self.p.quick_keys("shift+Tab", "shift+Tab", "shift+Tab")
        self.assertEqual(self.ring_box(self.shot()), slow, "quick presses went past a stop")
        self.p.keys("Tab", "Tab", "Tab")
        self.assertEqual(self.ring_box(self.shot()), first)

    # ---- the focus ring: apart from the control and its surroundings, inside the window ----

    def test_aa_the_title_bar_rings_stay_inside_the_window(self):
        self.p.keys("Tab", "Tab")
        close = self.shot("close-focused")
        whole, seen = desktop.ring_inside(self.unfocused, close)
        self.assertTrue(whole, f"the Close ring is cut by the window's edge: {seen}")
        self.p.keys("shift+Tab", "shift+Tab")

    def test_ab_outlined_buttons_show_a_ring_apart_from_their_outline(self):
        for name, tabs in (("Repository", len(TITLE_BAR)), ("Update", len(TITLE_BAR) + len(HEADER) + len(TABS))):
            with self.subTest(name):
                self.p.keys(*["Tab"] * tabs)
                after = self.shot(f"{name.lower()}-focused")
                box = self.ring_box(after)
                self.assertIsNotNone(box, f"Tab did not focus {name}")
                apart, seen = desktop.ring_stands_apart(self.unfocused, after, box)
                self.assertTrue(apart, f"{name}'s ring does not stand apart: {seen}")
                self.p.keys(*["shift+Tab"] * tabs)

    # ---- modal boxes ----

    def open_extension_tab(self):
        # From the first control (where the test before left the focus): the rest of
        # the title bar, the header, then the tabs.
        self.p.keys(*["Tab"] * (len(TITLE_BAR) + len(HEADER) + len(TABS) - 1), "Return")
        deadline = time.time() + 15
        while self.p.s.requests("GET", EXTENSIONS) < 1 and time.time() < deadline:
            time.sleep(0.1)
        self.p.settled(self.win)

    def test_b_extension_dialog_holds_the_keyboard_from_the_first_press(self):
        self.open_extension_tab()
        # Repositories, Packages, then Add Extension.
        self.p.keys("Tab", "Tab", "Tab", "Return")
        self.p.settled(self.win)
        before = self.added()
        # The dialog opens in Name: Name, Repository URL, Browse, Cancel, Add.
        self.p.type("Desk Samples")
        self.p.keys("Tab")
        self.p.type("https://packages.example.com/desk/")
        self.p.keys("shift+Tab")
        name = self.shot("extension-dialog-name")
        # From the first control, the first Shift+Tab goes round to Add.
        self.p.keys("shift+Tab")
        add = self.shot("extension-dialog-shift-tab-from-first")
        # Add, a filled button of the accent colour, shows a ring apart from its fill.
        *_, ring = desktop.changed_boxes(name, add)
        apart, seen = desktop.ring_stands_apart(name, add, ring)
        self.assertTrue(apart, f"Add's ring does not stand apart: {seen}")
        self.p.keys("Return")
        self.assertTrue(self.p.wait_requests("POST", EXTENSIONS, before + 1, timeout=5),
                        "Shift+Tab from Name did not reach Add")

    def test_c_add_gives_the_focus_back_to_add_extension(self):
        self.p.settled(self.win)
        before = self.added()
        # Return on the focused Add Extension opens the dialog again.
        self.p.keys("Return")
        self.p.settled(self.win)
        self.p.type("Desk Samples Two")
        self.p.keys("Tab")
        self.p.type("https://packages.example.com/desk-two/")
        # Browse, Cancel, Add; then Tab from Add goes round to Name and back.
        self.p.keys("Tab", "Tab", "Tab", "Tab", "shift+Tab")
        self.p.keys("Return")
        self.assertTrue(self.p.wait_requests("POST", EXTENSIONS, before + 1, timeout=5),
                        "the focus was not on Add Extension after the dialog closed by Add, or Tab left the dialog")
        self.shot("extension-dialog-closed-by-add")

    def test_d_a_press_on_the_backdrop_keeps_the_focus_in_the_dialog(self):
        self.p.settled(self.win)
        before = self.added()
        self.p.keys("Return")
        self.p.settled(self.win)
        # A press beside the dialog, on its dimmed backdrop.
        self.p.click(self.win, 20, 300)
        self.p.type("Desk Samples Three")
        self.p.keys("Tab")
        self.p.type("https://packages.example.com/desk-three/")
        self.p.keys("Tab", "Tab", "Tab", "Return")
        self.assertTrue(self.p.wait_requests("POST", EXTENSIONS, before + 1, timeout=5),
                        "a press on the backdrop took the focus out of Name")

    # ---- a control busy with its request keeps the focus ----

    def test_e_the_switch_takes_a_second_space_once_its_request_has_ended(self):
        # The notice of the last Add goes after five seconds (its close button is one
        # more stop on the way).
        time.sleep(5.5)
        # From Add Extension (where Add left the focus) back to the first control,
        # then round to the page's end: the last row's Delete, Edit, then its switch.
        self.p.keys(*["shift+Tab"] * (len(TITLE_BAR) + len(HEADER) + len(TABS) + 2))
        self.p.keys("shift+Tab", "shift+Tab", "shift+Tab")
        self.shot("switch-focused")
        deactivated = self.p.s.requests("PUT", f"{EXTENSIONS}/*/deactivate")
        activated = self.p.s.requests("PUT", f"{EXTENSIONS}/*/activate")
        self.p.keys("space")
        self.assertTrue(self.p.wait_requests("PUT", f"{EXTENSIONS}/*/deactivate", deactivated + 1),
                        "Space on the last row's switch sent nothing")
        self.p.settled(self.win)
        self.p.keys("space")
        self.assertTrue(self.p.wait_requests("PUT", f"{EXTENSIONS}/*/activate", activated + 1),
                        "a second Space on the switch, once its request had ended, sent nothing")
        self.shot("switch-after-second-space")

    # ---- the licence dialog (last: it starts an installation) ----

    def test_z_licence_dialog_holds_the_keyboard_from_the_first_press(self):
        # The switch (last row) to the first control, then the Advanced tab.
        self.p.settled(self.win)
        self.p.keys("Tab", "Tab", "Tab")
        self.p.keys(*["Tab"] * (len(TITLE_BAR) + len(HEADER) + 1), "Return")
        # The Extension SDK tab, then the version cards: 10.0 Korvo, then 9.0 TV, whose
        # Install asks for the licence first.
        self.p.keys("Tab", "Tab", "Tab")
        cards = self.shot("licence-asked")
        installs = self.p.s.requests("POST", "/api/v1/sdk-install")
        self.p.keys("Return")
        licence = self.shot("licence-opened")
        box = desktop.changed_box(cards, licence)
        width, height = cards.size
        self.assertTrue(box and (box[2] - box[0]) * (box[3] - box[1]) > width * height / 4, "no licence dialog")
        self.assertEqual(self.p.s.requests("POST", "/api/v1/sdk-install"), installs)
        # The licence text has the focus; Close is before it, Accept after. Shift+Tab
        # twice goes round to Accept.
        self.p.keys("shift+Tab", "shift+Tab")
        self.shot("licence-accept-focused")
        self.p.keys("Return")
        self.assertTrue(self.p.wait_requests("POST", "/api/v1/sdk-install", installs + 1),
                        "Shift+Tab from the licence's first control did not reach Accept")

if __name__ == "__main__":
    session.main()
