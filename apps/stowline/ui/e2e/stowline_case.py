"""What stowline's page tests share: the options of their command line and one
stowline beside the demo SDK service for each test class (tools/e2e/session.py).

    --app PATH --service PATH --driver PATH --screenshots DIR [unittest args]
"""

import os
import unittest

from selenium.webdriver.common.keys import Keys

import session

OPTS = session.options("app", "service", "driver", "screenshots")

# Defines rests(button), for a script it comes before: whether a button rests, that is
# disabled, or (a busy one that keeps the focus) marked aria-disabled.
RESTS = "const rests = (b) => b.disabled || b.getAttribute('aria-disabled') === 'true';\n"

# True once the Extension SDK tab's first load has ended: its list has come and Add
# Extension, which rests (and takes no press) while the load runs, is no longer resting.
EXTENSION_TAB_LOADED = ("return !!document.querySelector('.repositories-table')"
                        " && !!document.querySelector('.tab-add-button:not(:disabled):not([aria-disabled=true])')")


class StowlineCase(unittest.TestCase):
    """One stowline with its own profile and service for the whole class, driven from
    its main window."""

    @classmethod
    def open(cls, prefix, service, ready):
        """Starts the class's stowline beside the demo service, given the `service`'s
        further arguments (None: no service), once window main shows `ready` (a CSS
        selector) and, with a service, its event client has connected."""
        cls.s = session.Session(OPTS.app, lambda launcher, env: session.selenium_driver(OPTS.driver, launcher, env),
                                service=None if service is None else [OPTS.service, "--demo"] + service,
                                prefix=prefix)
        cls.d = cls.s.driver
        try:
            session.wait_until(cls.d, session.script_true("return document.readyState === 'complete'"), 60,
                               "window main did not load")
            cls.main = cls.d.current_window_handle
            os.makedirs(OPTS.screenshots, exist_ok=True)
            if service is not None:
                assert cls.s.wait_for_service("clients", 1, timeout=30), "the event client did not connect"
            session.wait_until(cls.d, session.script_true(f"return !!document.querySelector('{ready}')"), 60,
                               f"no {ready}")
        except BaseException:
            cls.s.close(session.quit_selenium)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.s.close(session.quit_selenium)

    def setUp(self):
        self.d.switch_to.window(self.main)

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def until(self, condition, *args, timeout=30, message=""):
        """Waits for `condition` (a script, run with `args`, or a function of the
        driver) to be true; its value."""
        message = message or f"never so: {condition}"
        if isinstance(condition, str):
            condition = session.script_true(condition, *args)
        return session.wait_until(self.d, condition, timeout, message)

    def shot(self, name):
        """The current window once its transitions have ended and a frame is drawn."""
        session.settled_screenshot(self.d, os.path.join(OPTS.screenshots, name + ".png"))

    def new_window(self, before):
        """The one window handle that appeared since `before` (a list of handles)."""
        return session.new_window(self.d, before, timeout=30)

    def until_closed(self, handle):
        self.until(lambda d: handle not in d.window_handles, message="the window stayed open")

    def keys(self, *keys):
        session.press(self.d, *keys)

    def back_tab(self):
        session.shift_tab(self.d)

    def tab_walk(self, wanted, read, back=False, limit=20):
        """Presses Tab (Shift+Tab when `back`) until `read` of what focused() tells of the
        focused control is `wanted`; the values read on the way."""
        passed = []
        for _ in range(limit):
            if back:
                self.back_tab()
            else:
                self.keys(Keys.TAB)
            passed.append(read(self.focused()))
            if passed[-1] == wanted:
                return passed
        self.fail(f"Tab never reached {wanted!r}: {passed}")
