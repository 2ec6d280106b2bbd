#!/usr/bin/env python3
"""sigilbox as a person starts it and meets it at the keyboard: the program without
--automation (its web views handle the focus as for a user), under Xvfb with openbox,
keys and pointer presses through the X server (tools/e2e/desktop.py), against the
demo SDK service. No WebDriver: what a key did is told by the requests the service
gets, by the windows there are and by what they show.

    desktop_e2e_test.py --app PATH --service PATH --driver PATH --screenshots DIR

Each test has a program and a service of its own, just started (desktop.ProgramCase),
and opens the windows and puts the focus where it needs them.
"""

import time

import desktop
import session
from e2e_test import add_profile

OPTS = session.options("app", "service", "driver", "screenshots")

MAIN = "Sigilbox"
CREATION = "Create a new Certificate"
SET_ACTIVE = "/api/v1/setActiveProfile"
DELETE = "/api/v1/deleteCertificateProfile"
GENERATE = "/api/v1/generateKorvoCert"
DETAILS = "/api/v1/getSelectedProfileCertificateInfos"

# Both windows' title bars: 42 pixels high inside the window's 1-pixel frame, their
# buttons 42 pixels wide at the right end (minimise, maximise or restore, close).
TITLE_BAR_HEIGHT = 43
BUTTON = 42
TITLE_BAR_COLOUR = (0x3C, 0x3F, 0x41)
# Main's header title, just before "Create a new Certificate" in the page.
HEADER_TITLE = (60, 68)
# The title at the left of either window's title bar, before its first control.
TITLE = (68, 21)
# The creation window's Next (600 by 600), greyed until its step is filled in.
NEXT = (522, 566)
# There, the fill of the Creating Certificate dialog's OK once a creation has succeeded.
CREATED_OK_FILL = (385, 330)
# Empty space, no control under it: main's table below its rows, and the Creating
# Certificate dialog between its title and its text.
MAIN_EMPTY = (450, 260)
CREATING_EMPTY = (400, 258)
# The creation window's first step: the profile name's field.
PROFILE_NAME = (300, 147)


def with_corners_of(before, after, size=8):
    """`after` with the window's four rounded corners as `before` shows them: a repaint
    may smooth their edges afresh, a step lighter or darker."""
    after = after.copy()
    width, height = after.size
    for x, y in ((0, 0), (width - size, 0), (0, height - size), (width - size, height - size)):
        after.paste(before.crop((x, y, x + size, y + size)), (x, y))
    return after


def near(pixel, colour, tolerance=8):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour))


def with_profiles(*names):
    """A `prepare` for desktop.start: the service holds these profiles after its own, each
    with an author and a distributor key store of its own name."""
    def prepare(s):
        for name in names:
            add_profile(s, name, f"/keys/{name}/author.p12", f"/keys/{name}/distributor.p12")
    return prepare


class Sigilbox(desktop.ProgramCase):
    screenshots = OPTS.screenshots

    # Profiles the service holds after its own when the program starts (with_profiles).
    profiles = ()
    # What else the service is started with.
    service_args = ()

    def start_program(self):
        return desktop.start(OPTS.app, MAIN, ("GET", "/api/v1/getProfiles"),
                             service=[OPTS.service, "--demo", *self.service_args], prefix="sigilbox-desktop-e2e-",
                             prepare=with_profiles(*self.profiles))

    @property
    def main(self):
        return self.win

    def shot(self, wid, name=None):
        return self.p.settled(wid, path=self.picture_path(name))

    def drawn(self, wid, timeout=30):
        """`wid` once its page shows its title bar (the free strip between the title and
        the buttons) and has settled; the window's width."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            picture = self.p.shot(wid).convert("RGB")
            if near(picture.getpixel((picture.width - 3 * BUTTON - 30, TITLE_BAR_HEIGHT // 2)), TITLE_BAR_COLOUR):
                return self.p.settled(wid, quiet=0.5).width
            time.sleep(0.1)
        self.fail(f"window {wid} never drew its page")

    def close_by_title_bar(self, wid):
        width = self.drawn(wid)
        self.p.click(wid, width - BUTTON // 2, TITLE_BAR_HEIGHT // 2)
        self.assertTrue(self.p.gone(CREATION), "the title bar's close left the creation window open")

    def shift_tab_after_a_press_on_the_title(self, wid, name):
        """The pictures of `wid` before and after Shift+Tab pressed after a press on its
        title, the second once Shift+Tab's change is drawn (saved as `name`)."""
        self.p.click(wid, *TITLE)
        pressed = self.shot(wid)
        self.p.keys("shift+Tab")
        return pressed, self.p.changed(wid, pressed, path=self.picture_path(name))

    def focus_create(self):
        """Main active with its focus on "Create a new Certificate": a press on the
        header's title, then Tab to the button after it."""
        self.p.activate(self.main)
        self.p.click(self.main, *HEADER_TITLE)
        self.p.keys("Tab")

    def open_creation(self):
        """The creation window, opened from main by the keyboard and showing its page."""
        self.focus_create()
        self.p.keys("Return")
        wid = self.p.window(CREATION)
        self.drawn(wid)
        return wid

    def find_next(self, picture):
        """The middle of the filled "Next" button: the accent-coloured box at the
        bottom right of the wizard."""
        width, height = picture.size
        rgb = picture.convert("RGB")
        points = [(x, y) for y in range(height - 80, height) for x in range(width // 2, width)
                  if self.accent(rgb.getpixel((x, y)))]
        self.assertTrue(points, "no enabled Next button")
        xs = [x for x, _ in points]
        ys = [y for _, y in points]
        return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2

    @staticmethod
    def accent(pixel):
        r, g, b = pixel
        return b > 200 and r < 110 and 60 < g < 140

    def create_a_certificate(self):
        """The creation window once a Korvo certificate has been asked for: the wizard
        filled in and Create pressed, which opens the Creating Certificate dialog."""
        creation = self.open_creation()
        # Profile name, the Korvo tile, Brevane, Next.
        self.p.keys("Tab", "Tab", "Tab", "Tab")
        self.p.type("runningprofile")
        self.p.keys("Tab", "space", "Tab", "Tab", "Return")
        # From the new key file's tiles: author name, password and its confirmation (the
        # key file name between them rests).
        self.p.keys("Tab", "Tab")
        self.p.type("Runner")
        self.p.keys("Tab")
        self.p.type("Abcd1234")
        self.p.keys("Tab")
        self.p.type("Abcd1234")
        author = self.shot(creation, "creation-author-filled")
        self.p.click(creation, *self.find_next(author))
        # The distributor step is complete at once: Create, in Next's place.
        distributor = self.shot(creation, "creation-distributor-step")
        self.p.click(creation, *self.find_next(distributor))
        self.assertTrue(self.p.wait_requests("POST", GENERATE, 1), "the creation never started")
        return creation

    def ok_ends_the_creation(self, creation, name):
        """Waits until Creating Certificate shows the creation's outcome (its picture saved
        as `name`), then presses its OK: the creation window ends, and main makes the new
        profile the active one."""
        deadline = time.time() + 60
        while not self.accent(self.p.shot(creation).convert("RGB").getpixel(CREATED_OK_FILL)):
            self.assertLess(time.time(), deadline, "Creating Certificate never showed the creation's outcome")
            time.sleep(0.2)
        self.shot(creation, name)
        self.p.click(creation, *CREATED_OK_FILL)
        self.assertTrue(self.p.gone(CREATION), "OK left the creation window open")
        self.assertTrue(self.p.wait_requests("POST", SET_ACTIVE, 1), "main never made the new profile active")
        self.assertIsNone(self.p.process.poll(), "the program ended")


class Desktop(Sigilbox):
    def test_close_and_create_rings_on_main(self):
        self.p.activate(self.main)
        self.p.click(self.main, *HEADER_TITLE)
        unfocused = self.shot(self.main, "main-unfocused")
        # Back from the header: Close, whose ring stays inside the window.
        self.p.keys("shift+Tab")
        close = with_corners_of(unfocused, self.shot(self.main, "close-focused"))
        whole, seen = desktop.ring_inside(unfocused, close)
        self.assertTrue(whole, f"the Close ring is cut by the window's edge: {seen}")
        # "Create a new Certificate", an outlined button: its ring stands apart.
        self.p.keys("Tab")
        create = self.shot(self.main, "create-focused")
        *_, ring = desktop.changed_boxes(unfocused, create)
        apart, seen = desktop.ring_stands_apart(unfocused, create, ring)
        self.assertTrue(apart, f"the ring of Create a new Certificate does not stand apart: {seen}")

    def test_main_takes_no_keys_while_the_creation_window_is_open(self):
        # From "Create a new Certificate", the keys that reach the second profile's
        # Select badge (which makes it active) and its trash icon (which asks).
        select_and_trash = [*["Tab"] * 6, "space", "Tab", "Return"]
        # How long each check gives the keys to have their effect: as long for those that
        # must do nothing as for those that must.
        wait = 5
        before = self.p.s.requests("POST", SET_ACTIVE)
        creation = self.open_creation()
        self.shot(creation, "creation-opened")
        # Back on the dimmed main, as Alt+Tab or a press on it would bring it.
        self.p.activate(self.main)
        self.p.keys(*select_and_trash)
        self.shot(self.main, "main-while-creating")
        self.assertFalse(self.p.wait_requests("POST", SET_ACTIVE, before + 1, timeout=wait),
                         "a key on main changed the active profile")
        self.close_by_title_bar(creation)
        # The same keys, now that main takes them, reach their controls.
        self.focus_create()
        self.p.keys(*select_and_trash)
        self.assertTrue(self.p.wait_requests("POST", SET_ACTIVE, before + 1, timeout=wait),
                        "the keys never reached the Select badge, even with the creation window closed")
        self.shot(self.main, "main-after-creating")
        # Exactly once: a key of the first round, kept and replayed when the creation
        # window closed, would have made a request of its own.
        self.assertEqual(self.p.s.requests("POST", SET_ACTIVE), before + 1,
                         "a key pressed on main while the creation window was open reached it later")
        self.p.keys("Escape")
        self.assertEqual(self.p.s.requests("POST", DELETE), 0)

    def test_after_a_press_on_the_greyed_next_tab_reaches_the_first_control(self):
        creation = self.open_creation()
        # Nothing entered yet: Next, the window's last control, is greyed.
        self.p.click(creation, *NEXT)
        pressed = self.shot(creation)
        self.p.keys("Tab")
        after = self.p.changed(creation, pressed,
                               path=self.picture_path("creation-greyed-next-pressed-then-tab"))
        ring = desktop.changed_box(pressed, after)
        self.assertIsNotNone(ring, "Tab after a press on the greyed Next focused nothing")
        # The first control: the title bar's Minimise.
        self.assertLess(ring[3], TITLE_BAR_HEIGHT + 4, f"the ring is not in the title bar: {ring}")
        self.assertGreater(ring[0], self.drawn(creation) - 3 * BUTTON - 4, f"the ring is not on Minimise: {ring}")

    def test_after_a_press_on_the_title_shift_tab_reaches_the_last_control(self):
        self.p.activate(self.main)
        pressed, after = self.shift_tab_after_a_press_on_the_title(self.main, "main-title-pressed-then-shift-tab")
        ring = desktop.changed_box(pressed, after)
        self.assertIsNotNone(ring, "Shift+Tab after a press on the title focused nothing")
        # The last control: Add a distribution Key file, below the table.
        self.assertGreater(ring[1], pressed.height / 2, f"Shift+Tab did not reach the last control: {ring}")

    def test_after_next_the_keyboard_goes_on_in_the_new_step(self):
        creation = self.open_creation()
        # Profile name, then the Korvo tile.
        self.p.keys("Tab", "Tab", "Tab", "Tab")
        self.p.type("deskprofile")
        self.p.keys("Tab", "space")
        korvo = self.shot(creation, "wizard-profile-step")
        # Brevane, then "Next" (Previous rests): a filled button of the accent colour,
        # whose ring stands apart from its fill.
        self.p.keys("Tab", "Tab")
        next_focused = self.shot(creation, "wizard-next-focused")
        *_, ring = desktop.changed_boxes(korvo, next_focused)
        apart, seen = desktop.ring_stands_apart(korvo, next_focused, ring)
        self.assertTrue(apart, f"Next's ring does not stand apart: {seen}")
        # "Next" by the pointer, as a person often does.
        self.p.click(creation, *self.find_next(korvo))
        before = self.shot(creation, "wizard-author-step")
        # Each Tab moves the focus to a control that shows it, inside the step first.
        seen = []
        for n in range(4):
            self.p.keys("Tab")
            after = self.shot(creation, f"wizard-author-tab-{n + 1}")
            box = desktop.changed_box(before, after)
            self.assertIsNotNone(box, f"Tab {n + 1} after Next reached nothing ({seen})")
            seen.append(box)
            before = after
        self.assertGreater(seen[0][1], TITLE_BAR_HEIGHT, f"the focus was not in the new step: {seen}")

    def test_main_has_its_focus_again_once_the_creation_window_closes(self):
        self.close_by_title_bar(self.open_creation())
        self.p.activate(self.main)
        # The focus is on "Create a new Certificate" again: Return opens the window.
        self.p.keys("Return")
        self.p.window(CREATION, timeout=10)

    def start_a_creation(self):
        """The creation window, with a creation under way that the service never answers
        and the Creating Certificate dialog opened by a pointer press on Create."""
        # The service takes the certificate's generation and never answers.
        self.p.s.tell(f"hold POST {GENERATE}")
        return self.create_a_certificate()

    def test_the_title_bar_closes_the_creation_window_while_a_creation_runs(self):
        creation = self.start_a_creation()
        self.shot(creation, "creation-running")
        self.close_by_title_bar(creation)

    def test_in_creating_certificate_after_a_press_on_the_title_shift_tab_reaches_ok(self):
        # The service answers at once: the dialog shows its result, the tick box, then OK.
        creation = self.create_a_certificate()
        pressed, after = self.shift_tab_after_a_press_on_the_title(creation, "creating-title-pressed-then-shift-tab")
        rings = desktop.changed_boxes(pressed, after)
        self.assertEqual(len(rings), 1, f"Shift+Tab after a press on the title did not show one ring: {rings}")
        # OK, the dialog's one filled button, is inside the ring.
        left, top, right, bottom = rings[0]
        rgb = after.convert("RGB")
        fill = sum(self.accent(rgb.getpixel((x, y))) for x in range(left, right) for y in range(top, bottom))
        self.assertGreater(fill, 40 * 16, f"the ring at {rings[0]} is not around OK")

    def test_in_creating_certificate_opened_by_a_press_tab_shows_the_ring(self):
        creation = self.start_a_creation()
        before = self.shot(creation, "creating-opened-by-pointer")
        # The dialog's frame has the focus, with no ring (a press opened it). The dialog
        # has no control while it waits: Tab goes round the title bar's Minimise,
        # Maximise and Close, each showing its ring, and back to Minimise.
        for n in range(1, 5):
            self.p.keys("Tab")
            after = self.shot(creation, f"creating-opened-by-pointer-tab-{n}")
            rings = [b for b in desktop.changed_boxes(before, after) if b[1] < TITLE_BAR_HEIGHT]
            self.assertTrue(rings, f"Tab {n} moved the focus in the title bar without its ring")
            before = after
        self.close_by_title_bar(creation)

    def test_in_a_dialog_opened_by_a_press_tab_shows_the_ring(self):
        # Where the first row's trash icon is: its ring, reached by the keyboard from
        # "Create a new Certificate" (Issue Report, the first row, its badge, the icon).
        self.focus_create()
        self.p.keys("Tab", "Tab", "Tab")
        badge = self.shot(self.main)
        self.p.keys("Tab")
        left, top, right, bottom = desktop.changed_boxes(badge, self.shot(self.main))[-1]
        # A press on the header's title leaves nothing focused; then a press on the icon.
        self.p.click(self.main, *HEADER_TITLE)
        self.p.click(self.main, (left + right) // 2, (top + bottom) // 2)
        opened = self.shot(self.main, "delete-dialog-opened-by-pointer")
        # The frame has the focus: Tab reaches Delete, then Cancel, each with its ring.
        before = opened
        for n in (1, 2):
            self.p.keys("Tab")
            after = self.shot(self.main, f"delete-dialog-opened-by-pointer-tab-{n}")
            self.assertIsNotNone(desktop.changed_box(before, after), f"Tab {n} moved the focus without its ring")
            before = after
        self.p.keys("Escape")
        self.assertEqual(self.p.s.requests("POST", DELETE), 0)

    def glyph_is_restore(self, picture):
        """Whether the maximise button shows the restore glyph (two overlapping squares)
        rather than the maximise glyph (one square): the one square's lower right corner
        lies where the restore glyph has nothing."""
        rgb = picture.convert("RGB")
        # The glyph's 12-pixel box, centred in the button.
        left = picture.width - 1 - 2 * BUTTON + (BUTTON - 12) // 2
        top = 1 + (BUTTON - 12) // 2
        corner = [rgb.getpixel((left + x, top + y)) for x in range(9, 12) for y in range(9, 12)]
        return max(sum(p) for p in corner) < 3 * 128

    def test_the_maximise_glyph_follows_the_window_after_a_double_click_on_the_title_bar(self):
        self.p.activate(self.main)
        normal = self.p.geometry(self.main)[2:]

        def resized(to_normal):
            deadline = time.time() + 10
            while time.time() < deadline:
                if (self.p.geometry(self.main)[2:] == normal) == to_normal:
                    return True
                time.sleep(0.05)
            return False

        # A double click on the free strip of the title bar: the window is maximised.
        desktop.xdotool("mousemove", "--window", self.main, normal[0] // 2, TITLE_BAR_HEIGHT // 2)
        desktop.xdotool("click", "--repeat", 2, "--delay", 80, 1)
        try:
            self.assertTrue(resized(False), "a double click on the title bar did not maximise the window")
            self.assertTrue(self.glyph_is_restore(self.shot(self.main, "maximise-glyph-after-double-click")),
                            "the maximised window shows the maximise glyph")
            # The button: the window is restored, and the glyph says it can be maximised.
            width = self.p.geometry(self.main)[2]
            self.p.click(self.main, width - BUTTON - BUTTON // 2, TITLE_BAR_HEIGHT // 2)
            self.assertTrue(resized(True), "the maximise button did not restore the window")
            picture = self.shot(self.main, "maximise-glyph-after-double-click-and-press")
            self.assertFalse(self.glyph_is_restore(picture), "the restored window shows the restore glyph")
        finally:
            if not resized(True):
                width = self.p.geometry(self.main)[2]
                self.p.click(self.main, width - BUTTON - BUTTON // 2, TITLE_BAR_HEIGHT // 2)


    def test_delete_dialog_holds_the_keyboard_from_the_first_press(self):
        # From "Create a new Certificate": Issue Report, the first row, its badge,
        # then its trash icon, which asks before deleting.
        self.focus_create()
        self.p.keys("Tab", "Tab", "Tab", "Tab")
        before = self.shot(self.main, "trash-focused")
        self.p.keys("Return")
        dialog = self.p.changed(self.main, before, path=self.picture_path("delete-dialog-opened"))
        self.assertIsNotNone(desktop.changed_box(before, dialog), "no Delete dialog")
        self.assertEqual(self.p.s.requests("POST", DELETE), 0)
        # The dialog holds the focus on its frame. Its buttons come Delete, then
        # Cancel (drawn the other way round): Shift+Tab goes round to Cancel, the last,
        # and Tab from there round to Delete, the first.
        self.p.keys("shift+Tab")
        self.shot(self.main, "delete-dialog-shift-tab")
        self.p.keys("Tab")
        self.shot(self.main, "delete-dialog-tab-round")
        self.p.keys("Return")
        self.assertTrue(self.p.wait_requests("POST", DELETE, 1), "Shift+Tab in the Delete dialog did not reach Delete")

class FocusAfterDeletion(Sigilbox):
    """A profile deleted from the keyboard hands the focus to the row that took its place.
    Four profiles: demo-korvo (active), tv-release, gamma and delta."""

    profiles = ("gamma", "delta")

    def unfocus(self):
        """Main once nothing in it has the focus: a press on the header's title."""
        self.p.click(self.main, *HEADER_TITLE)
        return self.p.settled(self.main, quiet=0.5)

    def test_the_row_after_a_deleted_one_has_the_focus(self):
        self.p.activate(self.main)
        before = self.unfocus()
        # From the header's title: Create a new Certificate, Issue Report, then each row,
        # its badge and its trash icon, down to the third row, gamma's.
        self.p.keys(*["Tab"] * 9)
        third_row = desktop.changed_box(before, self.p.settled(self.main, quiet=0.5))
        self.assertIsNotNone(third_row, "the keys reached no row")
        # Its trash icon asks; the dialog's Delete deletes.
        self.p.keys("Tab", "Tab", "Return")
        self.p.settled(self.main)
        self.p.keys("Tab", "Return")
        self.assertTrue(self.p.wait_requests("POST", DELETE, 1), "the keys never deleted a profile")
        self.assertEqual(self.p.s.last_body("POST", DELETE)["profileName"], "gamma")
        self.p.settled(self.main, quiet=0.5, path=self.picture_path("main-focus-after-profile-deleted"))
        # Return acts on the focused row: delta's, which took gamma's place. It is chosen,
        # and its keys are asked for.
        details = self.p.s.requests("POST", DETAILS)
        self.p.keys("Return")
        self.assertTrue(self.p.wait_requests("POST", DETAILS, details + 1), "Return on the focused row chose no row")
        self.assertEqual(self.p.s.last_body("POST", DETAILS)["profileName"], "delta")
        chosen = self.p.settled(self.main, quiet=0.5)
        # The ring drawn there stands where the third row's stood.
        ring = desktop.changed_box(self.unfocus(), chosen)
        self.assertIsNotNone(ring, "no ring after the deletion")
        self.assertTrue(all(abs(a - b) <= 2 for a, b in zip(ring, third_row)),
                        f"the ring is at {ring}, not on the third row at {third_row}")



class LateCreation(Sigilbox):
    """The service generates a certificate only after the engine has let go of the script
    context it read the creation's call in."""

    service_args = ("--generation-delay", str((session.ENGINE_RELEASES_CONTEXT_AFTER + 1) * 1000))

    def test_creating_certificate_shows_the_outcome_of_a_creation_answered_late(self):
        self.ok_ends_the_creation(self.create_a_certificate(), "creating-answered-late")


class ContextMenus(Sigilbox):
    """No menu opens on empty space, asked for by a right-click, the Menu key or
    Shift+F10; a text field keeps its editing menu. The service takes its time over a
    certificate, so the requests meet Creating Certificate while it waits."""

    service_args = ("--generation-delay", "15000")

    def test_no_menu_on_empty_space_and_the_profile_name_keeps_its_editing_menu(self):
        wrong = self.p.menus_asked_for(self.main, *MAIN_EMPTY, path=self.picture_path("main-empty-right-click"))
        self.assertEqual(wrong, {}, "a request for a menu on main's empty space")
        creation = self.open_creation()
        menu = self.p.menu_by_right_click(creation, *PROFILE_NAME, path=self.picture_path("profile-name-menu"))
        self.assertIsNotNone(menu, "a right-click in the profile name's field opened no menu")
        self.close_by_title_bar(creation)
        # Opened by a press on Create, the dialog's frame has the focus, and Tab goes round
        # the title bar's buttons while the progress bar moves below them.
        creation = self.create_a_certificate()
        width = self.p.geometry(creation)[2]
        wrong = self.p.menus_asked_for(creation, *CREATING_EMPTY, path=self.picture_path("creating-empty-right-click"),
                                       box=(0, 0, width, TITLE_BAR_HEIGHT))
        self.assertEqual(wrong, {}, "a request for a menu over Creating Certificate")
        self.ok_ends_the_creation(creation, "creating-after-menus-asked-for")


if __name__ == "__main__":
    session.main()
