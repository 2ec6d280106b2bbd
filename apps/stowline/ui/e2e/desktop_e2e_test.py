#!/usr/bin/env python3
"""stowline as a person starts it and meets it at the keyboard: the program without
--automation (its web view handles the focus as for a user), under Xvfb with openbox,
keys and pointer presses through the X server (tools/e2e/desktop.py), against the
demo SDK service. No WebDriver: what a key did is told by the requests the service
gets and by what the window shows.

    desktop_e2e_test.py --app PATH --service PATH --driver PATH --screenshots DIR

Each test has a program and a service of its own, just started (desktop.ProgramCase).
"""

import os
import signal
import time

import desktop
import session

OPTS = session.options("app", "service", "driver", "screenshots")

EXTENSIONS = "/api/v1/extension-sdk"

# From the program's start, the Tab stops of the top of the window, in order.
TITLE_BAR = ["Minimize", "Maximize", "Close"]
HEADER = ["Repository", "Issue Report"]
TABS = ["Installed Packages", "Advanced SDK Installation", "Extension SDK"]

# Where a pointer presses, in the window as it starts (900 by 600): the header's
# Repository, the Advanced SDK Installation tab, and there 9.0 TV's Install, which asks
# for the licence first.
REPOSITORY = (714, 66)
ADVANCED_TAB = (450, 110)
TV_INSTALL = (448, 232)
# In the repository window (500 by 351): the Korvo repository's field, Apply, Browse,
# and the box of the TV repository's field (left, top, right, bottom).
KORVO_FIELD = (215, 78)
APPLY = (457, 324)
BROWSE = (455, 140)
TV_FIELD = (18, 126, 416, 155)
# The title at the left of main's title bar, before its first control.
TITLE = (67, 20)
# Empty space, no control under it: in main, the page below the category table; in the
# repository window, its foot left of Cancel.
MAIN_EMPTY = (450, 520)
REPOSITORY_EMPTY = (120, 324)


class Desktop(desktop.ProgramCase):
    screenshots = OPTS.screenshots

    def start_program(self):
        return desktop.start(OPTS.app, "Stowline", ("GET", "/api/v1/installed-pkg-list"),
                             service=[OPTS.service, "--demo"], prefix="stowline-desktop-e2e-")

    def shot(self, name=None, wid=None):
        """The window (main, or `wid`) once it has settled, saved as `name` when given."""
        return self.p.settled(wid or self.win, path=self.picture_path(name))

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
        self.p.keys(*["Tab"] * len(TITLE_BAR))
        close = self.shot("close-focused")
        whole, seen = desktop.ring_inside(self.unfocused, close)
        self.assertTrue(whole, f"the Close ring is cut by the window's edge: {seen}")

    def test_ab_outlined_buttons_show_a_ring_apart_from_their_outline(self):
        # From nothing focused: the first Tab reaches the first control.
        cases = (("Repository", len(TITLE_BAR) + 1), ("Update", len(TITLE_BAR) + len(HEADER) + len(TABS) + 1))
        for i, (name, tabs) in enumerate(cases):
            with self.subTest(name):
                if i:
                    self.restart()
                self.p.keys(*["Tab"] * tabs)
                after = self.shot(f"{name.lower()}-focused")
                box = self.ring_box(after)
                self.assertIsNotNone(box, f"Tab did not focus {name}")
                apart, seen = desktop.ring_stands_apart(self.unfocused, after, box)
                self.assertTrue(apart, f"{name}'s ring does not stand apart: {seen}")

    # ---- modal boxes ----

    def open_tab(self, name):
        """Opens the tab `name` by the keyboard, from the window as it starts (nothing
        focused): the title bar, the header, then the tabs. The tab keeps the focus."""
        self.p.keys(*["Tab"] * (len(TITLE_BAR) + len(HEADER) + TABS.index(name) + 1), "Return")

    def open_extension_tab(self):
        self.open_tab("Extension SDK")
        self.assertTrue(self.p.wait_requests("GET", EXTENSIONS, 1, timeout=15), "the Extension SDK tab did not open")
        self.p.settled(self.win)

    def open_extension_dialog(self):
        """The Extension SDK tab, then its dialog opened by Add Extension (after the
        sub-tabs Repositories and Packages)."""
        self.open_extension_tab()
        self.p.keys("Tab", "Tab", "Tab", "Return")
        self.p.settled(self.win)

    def test_b_extension_dialog_holds_the_keyboard_from_the_first_press(self):
        self.open_extension_dialog()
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
        self.open_extension_dialog()
        before = self.added()
        self.p.type("Desk Samples")
        self.p.keys("Tab")
        self.p.type("https://packages.example.com/desk/")
        # Browse, Cancel, then Add.
        self.p.keys("Tab", "Tab", "Tab", "Return")
        self.assertTrue(self.p.wait_requests("POST", EXTENSIONS, before + 1, timeout=5), "Add sent nothing")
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
        self.open_extension_dialog()
        before = self.added()
        # A press beside the dialog, on its dimmed backdrop.
        self.p.click(self.win, 20, 300)
        self.p.type("Desk Samples Three")
        self.p.keys("Tab")
        self.p.type("https://packages.example.com/desk-three/")
        self.p.keys("Tab", "Tab", "Tab", "Return")
        self.assertTrue(self.p.wait_requests("POST", EXTENSIONS, before + 1, timeout=5),
                        "a press on the backdrop took the focus out of Name")

    # ---- a control busy with its request keeps the focus and takes no press ----

    def focus_last_switch(self):
        """The Extension SDK tab, then the focus on its last row's switch: from the tab
        back to the first control, then round to the page's end: the last row's Delete,
        Edit, then its switch."""
        self.open_extension_tab()
        self.p.keys(*["shift+Tab"] * (len(TITLE_BAR) + len(HEADER) + len(TABS) - 1))
        self.p.keys("shift+Tab", "shift+Tab", "shift+Tab")

    def test_e_the_switch_takes_a_second_space_once_its_request_has_ended(self):
        self.focus_last_switch()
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

    def test_ea_a_press_on_a_resting_switch_does_nothing(self):
        self.focus_last_switch()
        service = self.p.s.service
        # The service holds its answer while stopped: the last row's request stays under
        # way, and every switch rests meanwhile.
        os.kill(service.pid, signal.SIGSTOP)
        try:
            self.p.keys("space")
            # A press on the empty page below the table first, so the press on the
            # switch changes no focus ring; then a press on the third row's switch, and
            # the pointer back where it was (its hover look and tooltip gone with it).
            self.p.click(self.win, 450, 520)
            resting = self.shot()
            self.p.click(self.win, 37, 342)
            desktop.xdotool("mousemove", "--window", self.win, 450, 520)
            pressed = self.shot("resting-switch-pressed")
        finally:
            os.kill(service.pid, signal.SIGCONT)
        self.assertIsNone(desktop.changed_box(resting, pressed), "a press on a resting switch selected its row")
        self.assertTrue(self.p.wait_requests("PUT", f"{EXTENSIONS}/*/deactivate", 1), "Space on the switch sent nothing")

    # ---- Package Details: its close button gives the focus back to the row ----

    def test_f_closing_package_details_gives_the_focus_back_to_its_row(self):
        # By the keyboard: Tab to the details' close button, Return; by the pointer: a
        # press on it.
        for i, how in enumerate(("keyboard", "pointer")):
            with self.subTest(how):
                if i:
                    self.restart()
                self.open_extension_tab()
                # Repositories, then Packages; its tree: Add Extension, the first row's
                # expander, then the row itself.
                self.p.keys("Tab", "Tab", "Return")
                self.assertTrue(self.p.wait_requests("GET", f"{EXTENSIONS}/packages", 1), "the packages never loaded")
                self.p.settled(self.win)
                self.p.keys("Tab", "Tab", "Tab")
                row = self.shot()
                self.p.keys("Return")
                opened = self.shot()
                self.assertIsNotNone(desktop.changed_box(row, opened), "Return on the row showed no details")
                if how == "keyboard":
                    # The rest of the tree's three rows (the first one's button, then the
                    # expander, row and button of the others), then the details' close.
                    self.p.keys(*["Tab"] * 8, "Return")
                else:
                    # The close button at the details' top right corner.
                    self.p.click(self.win, self.unfocused.size[0] - 42, 213)
                closed = self.shot(f"package-details-closed-by-{how}")
                self.assertIsNotNone(desktop.changed_box(opened, closed), "the details did not close")
                if how == "keyboard":
                    self.assertIsNone(desktop.changed_box(row, closed), "the row does not show the focus")
                # Return on the row shows its details again.
                self.p.keys("Return")
                self.assertIsNone(desktop.changed_box(opened, self.shot()),
                                  "the focus was not on the row when the details closed")

    # ---- the licence dialog ----

    def test_z_licence_dialog_holds_the_keyboard_from_the_first_press(self):
        self.open_tab("Advanced SDK Installation")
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

    # ---- a box opened by a pointer press: Tab shows the ring ----

    def test_zb_in_the_licence_dialog_opened_by_a_press_tab_shows_the_ring(self):
        self.p.click(self.win, *ADVANCED_TAB)
        cards = self.shot()
        installs = self.p.s.requests("POST", "/api/v1/sdk-install")
        self.p.click(self.win, *TV_INSTALL)
        opened = self.shot("licence-opened-by-pointer")
        width, height = cards.size
        box = desktop.changed_box(cards, opened)
        self.assertTrue(box and (box[2] - box[0]) * (box[3] - box[1]) > width * height / 4, "no licence dialog")
        # The licence text has the focus, with no ring (a press opened the box): Tab
        # reaches Accept at the dialog's foot, then goes round to Close at its head.
        self.p.keys("Tab")
        accept = self.shot("licence-opened-by-pointer-then-tab")
        ring = desktop.changed_box(opened, accept)
        self.assertIsNotNone(ring, "Tab moved the focus to Accept without its ring")
        self.assertGreater(ring[1], height / 2, f"the ring is not on Accept: {ring}")
        self.p.keys("Tab")
        close = self.shot("licence-opened-by-pointer-then-tab-tab")
        rings = [b for b in desktop.changed_boxes(accept, close) if b[3] < height / 4]
        self.assertTrue(rings, "Tab moved the focus round to Close without its ring")
        self.p.keys("Return")
        self.assertIsNotNone(desktop.changed_box(close, self.shot()), "Return did not close the licence")
        self.assertEqual(self.p.s.requests("POST", "/api/v1/sdk-install"), installs)

    def drawn(self, title, timeout=30):
        """The program's window `title`, made active, once its page shows and has settled."""
        wid = self.p.window(title)
        deadline = time.time() + timeout
        while self.p.shot(wid).convert("L").getextrema()[1] < 64:
            self.assertLess(time.time(), deadline, f"window {title!r} never drew its page")
            time.sleep(0.1)
        self.p.settled(wid, quiet=0.5)
        return wid

    def test_zc_in_the_repository_error_opened_by_a_press_tab_shows_the_ring(self):
        self.p.click(self.win, *REPOSITORY)
        repository = self.drawn("Repository")
        self.p.click(repository, *KORVO_FIELD)
        self.p.keys("ctrl+a")
        self.p.type("https://repo.example/not-a-korvo-repository/")
        form = self.shot(wid=repository)
        self.p.click(repository, *APPLY)
        error = self.shot("repository-error-by-pointer", repository)
        self.assertIsNotNone(desktop.changed_box(form, error), "Apply showed no error")
        # OK has the focus, with no ring: Tab reaches the text, then goes round to OK,
        # each with its ring.
        before = error
        for n in (1, 2):
            self.p.keys("Tab")
            after = self.shot(f"repository-error-by-pointer-tab-{n}", repository)
            self.assertIsNotNone(desktop.changed_box(before, after), f"Tab {n} moved the focus without its ring")
            before = after
        # Return presses OK, which the ring shows: the error goes.
        self.p.keys("Return")
        self.assertIsNotNone(desktop.changed_box(before, self.shot(wid=repository)), "Return on OK left the error")

    # ---- after a press outside the controls, Tab goes round from the page's end ----

    def test_zd_after_a_press_on_the_greyed_apply_tab_reaches_the_first_control(self):
        self.p.click(self.win, *REPOSITORY)
        repository = self.drawn("Repository")
        # Nothing changed yet: Apply, the window's last control, is greyed.
        self.p.click(repository, *APPLY)
        pressed = self.shot(wid=repository)
        self.p.keys("Tab")
        after = self.p.changed(repository, pressed,
                               path=self.picture_path("repository-greyed-apply-pressed-then-tab"))
        ring = desktop.changed_box(pressed, after)
        self.assertIsNotNone(ring, "Tab after a press on the greyed Apply focused nothing")
        # The first control: the header's close, which Return presses.
        self.assertLess(ring[3], 60, f"the ring is not on the header's close: {ring}")
        self.p.keys("Return")
        self.assertTrue(self.p.gone("Repository"), "Return did not press the header's close")

    def test_ze_after_a_press_on_the_title_shift_tab_reaches_the_last_control(self):
        self.p.click(self.win, *TITLE)
        pressed = self.shot()
        self.p.keys("shift+Tab")
        after = self.p.changed(self.win, pressed, path=self.picture_path("title-pressed-then-shift-tab"))
        ring = desktop.changed_box(pressed, after)
        self.assertIsNotNone(ring, "Shift+Tab after a press on the title focused nothing")
        # The last control of the Installed Packages tab: its last category row.
        self.assertGreater(ring[1], 150, f"Shift+Tab did not reach the last control: {ring}")

    # ---- a repository apply, then the keyboard and pointer on main ----

    def test_zf_after_setup_success_ok_by_the_keyboard_main_goes_on(self):
        checks = self.p.s.requests("GET", "/api/v1/available-update")
        self.p.click(self.win, *REPOSITORY)
        repository = self.drawn("Repository")
        self.p.click(repository, *KORVO_FIELD)
        self.p.keys("ctrl+a")
        self.p.type("https://packages.korvo.example/packages/korvo_sdk/desk/")
        self.p.click(repository, *APPLY)
        # The apply's last request: the check for updates, then "Setup Success" with OK
        # focused.
        self.assertTrue(self.p.wait_requests("GET", "/api/v1/available-update", checks + 1, timeout=60),
                        "the apply never ended")
        self.shot("setup-success", repository)
        self.p.keys("Return")
        self.assertTrue(self.p.gone("Repository"), "OK by the keyboard left the repository window open")
        # Five seconds of keys and pointer moves over main.
        self.p.activate(self.win)
        width, height = self.unfocused.size
        end = time.time() + 5
        step = 0
        while time.time() < end:
            desktop.xdotool("mousemove", "--window", self.win, 40 + step * 97 % (width - 80),
                            60 + step * 53 % (height - 120))
            desktop.xdotool("key", ("Tab", "shift+Tab", "Down", "Tab")[step % 4])
            step += 1
            time.sleep(0.05)
        self.assertIsNone(self.p.process.poll(), "the program ended")
        self.assertTrue(self.p.windows("Stowline"), "main is gone")
        self.shot("main-after-setup-success")

    # ---- the context menu: no browser's, a text field's editing menu ----

    def test_zga_no_menu_opens_on_empty_space_and_the_address_fields_keep_their_editing_menu(self):
        wrong = self.p.menus_asked_for(self.win, *MAIN_EMPTY, path=self.picture_path("main-empty-right-click"))
        self.assertEqual(wrong, {}, "a request for a menu on main's empty space")
        self.p.click(self.win, *REPOSITORY)
        repository = self.drawn("Repository")
        # A press there first leaves nothing focused: the first Tab reaches the header's close.
        self.p.click(repository, *REPOSITORY_EMPTY)
        wrong = self.p.menus_asked_for(repository, *REPOSITORY_EMPTY)
        self.assertEqual(wrong, {}, "a request for a menu on the repository window's empty space")
        left, top, right, bottom = TV_FIELD
        for name, point in (("korvo", KORVO_FIELD), ("tv", ((left + right) // 2, (top + bottom) // 2))):
            with self.subTest(name):
                menu = self.p.menu_by_right_click(repository, *point,
                                                  path=self.picture_path(f"repository-{name}-field-menu"))
                self.assertIsNotNone(menu, f"a right-click in the {name} repository's field opened no menu")

    # ---- an answer long after its call ----

    def test_zg_a_file_picked_in_a_chooser_left_open_reaches_the_repository_window(self):
        # The chooser stays open past the engine's release of the script context it read
        # Browse's call in; the file picked then still reaches the TV repository's field.
        picked = os.path.join(self.p.s.tmp, "late-repository.zip")
        with open(picked, "wb") as f:
            f.write(b"PK\x05\x06" + bytes(18))  # an empty zip archive
        self.p.click(self.win, *REPOSITORY)
        repository = self.drawn("Repository")
        field = self.shot(wid=repository).crop(TV_FIELD)
        self.p.click(repository, *BROWSE)
        chooser = self.p.window("Open File")
        time.sleep(session.ENGINE_RELEASES_CONTEXT_AFTER + 1)
        self.p.activate(chooser)
        # A "/" opens the chooser's location field, which GTK focuses before it is
        # drawn: the key's release waits until it has been, or GTK reports a critical.
        desktop.xdotool("keydown", "slash")
        self.p.settled(chooser)
        desktop.xdotool("keyup", "slash")
        self.p.type(picked[1:])
        self.p.keys("Return")
        self.assertTrue(self.p.gone("Open File"), "the chooser stayed open")
        deadline = time.time() + 10
        while desktop.changed_box(field, self.p.shot(repository).crop(TV_FIELD)) is None:
            self.assertLess(time.time(), deadline, "the picked file never reached the repository window")
            time.sleep(0.1)
        self.shot("repository-file-picked-late", repository)
        self.assertIsNone(self.p.process.poll(), "the program ended")


if __name__ == "__main__":
    session.main()
