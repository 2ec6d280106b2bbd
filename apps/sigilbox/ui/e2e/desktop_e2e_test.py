#!/usr/bin/env python3
"""sigilbox as a person starts it and meets it at the keyboard: the program without
--automation (its web views handle the focus as for a user), under Xvfb with openbox,
keys and pointer presses through the X server (tools/e2e/desktop.py), against the
demo SDK service. No WebDriver: what a key did is told by the requests the service
gets, by the windows there are and by what they show.

    desktop_e2e_test.py --app PATH --service PATH --driver PATH --screenshots DIR

The tests run in name order on one program and one service; each starts where the
one before left it.
"""

import os
import time
import unittest

import desktop
import session

OPTS = session.options("app", "service", "driver", "screenshots")

MAIN = "Sigilbox"
CREATION = "Create a new Certificate"
SET_ACTIVE = "/api/v1/setActiveProfile"
DELETE = "/api/v1/deleteCertificateProfile"

# The creation window's title bar, above its steps.
TITLE_BAR_HEIGHT = 32


class Desktop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.p, cls.main, cls.unfocused = desktop.start(
            OPTS.app, MAIN, ("GET", "/api/v1/getProfiles"), service=[OPTS.service, "--demo"],
            prefix="sigilbox-desktop-e2e-", picture=os.path.join(OPTS.screenshots, "main-unfocused.png"))

    @classmethod
    def tearDownClass(cls):
        cls.p.close()

    def shot(self, wid, name=None):
        return self.p.settled(wid, path=name and os.path.join(OPTS.screenshots, name + ".png"))

    def test_a_main_takes_no_keys_while_the_creation_window_is_open(self):
        # Minimize, Maximize, Close: the Close ring stays inside the window.
        self.p.keys("Tab", "Tab", "Tab")
        close = self.shot(self.main, "close-focused")
        whole, seen = desktop.ring_inside(self.unfocused, close)
        self.assertTrue(whole, f"the Close ring is cut by the window's edge: {seen}")
        # "Create a new Certificate", an outlined button: its ring stands apart.
        self.p.keys("Tab")
        create = self.shot(self.main, "create-focused")
        *_, ring = desktop.changed_boxes(self.unfocused, create)
        apart, seen = desktop.ring_stands_apart(self.unfocused, create, ring)
        self.assertTrue(apart, f"the ring of Create a new Certificate does not stand apart: {seen}")
        self.p.keys("Return")
        self.__class__.creation = self.p.window(CREATION)
        self.shot(self.creation, "creation-opened")
        # Back on the dimmed main (as Alt+Tab or a press on it would bring it), the
        # keys that would reach the second profile's Select badge and its trash icon.
        self.p.activate(self.main)
        self.p.keys(*["Tab"] * 6, "space", "Tab", "Return")
        self.shot(self.main, "main-while-creating")
        time.sleep(0.5)
        self.assertEqual(self.p.s.requests("POST", SET_ACTIVE), 0, "a key on main changed the active profile")
        self.assertEqual(self.p.s.requests("POST", DELETE), 0)

    def test_b_after_next_the_keyboard_goes_on_in_the_new_step(self):
        self.p.activate(self.creation)
        picture = self.shot(self.creation)
        width, height = picture.size
        # Profile name, then the Korvo tile.
        self.p.keys("Tab", "Tab", "Tab", "Tab")
        self.p.type("deskprofile")
        self.p.keys("Tab", "space")
        korvo = self.shot(self.creation, "wizard-profile-step")
        # Brevane, then "Next" (Previous rests): a filled button of the accent colour,
        # whose ring stands apart from its fill.
        self.p.keys("Tab", "Tab")
        next_focused = self.shot(self.creation, "wizard-next-focused")
        *_, ring = desktop.changed_boxes(korvo, next_focused)
        apart, seen = desktop.ring_stands_apart(korvo, next_focused, ring)
        self.assertTrue(apart, f"Next's ring does not stand apart: {seen}")
        # "Next" by the pointer, as a person often does.
        self.p.click(self.creation, *self.find_next(korvo))
        before = self.shot(self.creation, "wizard-author-step")
        # Each Tab moves the focus to a control that shows it, inside the step first.
        seen = []
        for n in range(4):
            self.p.keys("Tab")
            after = self.shot(self.creation, f"wizard-author-tab-{n + 1}")
            box = desktop.changed_box(before, after)
            self.assertIsNotNone(box, f"Tab {n + 1} after Next reached nothing ({seen})")
            seen.append(box)
            before = after
        self.assertGreater(seen[0][1], TITLE_BAR_HEIGHT, f"the focus was not in the new step: {seen}")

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

    def test_c_main_has_its_focus_again_once_the_creation_window_closes(self):
        self.p.activate(self.creation)
        # The close button at the right end of the wizard's own title bar.
        width = self.p.geometry(self.creation)[2]
        self.p.click(self.creation, width - 16, TITLE_BAR_HEIGHT // 2)
        deadline = time.time() + 10
        while self.p.windows(CREATION) and time.time() < deadline:
            time.sleep(0.1)
        self.assertFalse(self.p.windows(CREATION), "the creation window stayed open")
        self.p.activate(self.main)
        # The focus is on "Create a new Certificate" again: Return opens the window.
        self.p.keys("Return")
        self.__class__.creation = self.p.window(CREATION, timeout=10)

    def test_d_delete_dialog_holds_the_keyboard_from_the_first_press(self):
        # The wizard opened again by the test before, once it shows its page, closes.
        self.p.activate(self.creation)
        self.shot(self.creation, "creation-opened-again")
        width = self.p.geometry(self.creation)[2]
        self.p.click(self.creation, width - 16, TITLE_BAR_HEIGHT // 2)
        self.p.activate(self.main)
        # From "Create a new Certificate": Issue Report, the first row, its badge,
        # then its trash icon, which asks before deleting.
        self.p.keys("Tab", "Tab", "Tab", "Tab")
        before = self.shot(self.main, "trash-focused")
        self.p.keys("Return")
        dialog = self.shot(self.main, "delete-dialog-opened")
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


if __name__ == "__main__":
    session.main()
