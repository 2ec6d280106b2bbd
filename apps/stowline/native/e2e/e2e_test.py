#!/usr/bin/env python3
"""End-to-end tests of stowline: the real program under Xvfb with a window manager,
driven through WebKitWebDriver with selenium, against a simulated SDK service that the
tests control.

    e2e_test.py --app PATH --service PATH --driver PATH [unittest args]

Each session gets a temporary profile folder that HOME and the password database both
name (tools/e2e/session.py).
"""

import json
import os
import subprocess
import time
import unittest

import session

OPTS = session.options("app", "service", "driver")


def open_session(with_service):
    return session.open_session(OPTS.app, OPTS.driver, service=[OPTS.service] if with_service else None,
                                prefix="stowline-e2e-")


class WithService(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = open_session(with_service=True)
        assert cls.s.wait_for_service("clients", 1), "the event client did not connect"

    @classmethod
    def tearDownClass(cls):
        cls.s.close(session.quit_selenium)

    def test_commands_answer_the_page(self):
        cases = [
            ("initialize_sdk", {}, {"ok": "SDK initialization started"}),
            ("get_server_port", {}, {"ok": self.s.port}),
            ("get_app_types", {}, {"err": "Command get_app_types not found", "type": "string"}),
            ("install_package", {}, {"err": "invalid args `packageId` for command `install_package`: "
                                            "command install_package missing required key packageId",
                                     "type": "string"}),
        ]
        for cmd, args, expected in cases:
            with self.subTest(cmd=cmd):
                self.assertEqual(self.s.invoke(cmd, args), expected)
        # A record list reaches the page with each record's keys in declaration order.
        keys = session.run_async(self.s.driver, """
          window.__HOST_INTERNALS__.invoke('get_template_apps', { appType: 'a', version: 'v' }).then(
              (v) => done(Object.keys(v[0])), (e) => done('err ' + e));
        """)
        self.assertEqual(keys, ["id", "name", "description", "version", "category"])

    def test_service_frames_reach_page_listeners(self):
        self.assertTrue(session.run_async(self.s.driver, """
          window.got = [];
          Promise.all(['progress', 'server-log'].map((name) =>
              window.__HOST_INTERNALS__.listen(name, (e) => window.got.push([name, e.payload])))).then(() => done(true));
        """))
        self.s.tell('text {"processId":"p1","payload":{"progress":40,"metrics":{"totalSteps":200}}}')
        self.s.tell("text [SVR_LOG] [INFO] relayed")
        self.assertTrue(session.wait_for(self.s.driver, "return window.got.length >= 2"))
        self.assertEqual(self.s.driver.execute_script("return window.got"), [
            ["progress", {"max_progress": 200, "process_id": "p1", "progress": 40}],
            ["server-log", "[SVR_LOG] [INFO] relayed"],
        ])

    def test_second_launch_shows_and_focuses_main(self):
        wd = self.s.driver
        minimized = session.run_async(
            wd, "window.__HOST__.window.getCurrentWindow().minimize().then(() => done(true), (e) => done('' + e))")
        self.assertIs(minimized, True)
        session.wait_until(wd, session.script_true("return document.visibilityState === 'hidden' && !document.hasFocus()"),
                           10, "main did not leave the screen (is a window manager running?)")
        started = time.time()
        proc = subprocess.run([self.s.launcher, "--ignored", "argument"], env=self.s.env, timeout=30)
        self.assertEqual(proc.returncode, 0)
        self.assertLess(time.time() - started, 10)
        self.assertTrue(session.wait_for(wd, "return document.visibilityState === 'visible' && document.hasFocus()"))
        self.assertEqual(len(wd.window_handles), 1, "the second launch opened a window of its own")

    def test_token_is_never_printed(self):
        with open(os.path.join(self.s.tmp, ".korvo-data", "server", "conn.json")) as f:
            token = json.load(f)["token"]
        out, err = self.s.output()
        self.assertIn(f"Connecting to WebSocket server: ws://127.0.0.1:{self.s.port}/events?token=***\n", out)
        self.assertIn("Stowline WebSocket connection established\n", out)
        self.assertNotIn(token, out + err)
        self.assertEqual(self.s.tell("upgrades"), 1)


class WithoutService(unittest.TestCase):
    def test_window_opens_and_only_the_event_client_reports(self):
        s = open_session(with_service=False)
        try:
            self.assertEqual(s.invoke("initialize_sdk"), {"ok": "SDK initialization started"})
            prefix = "Failed to connect to WebSocket server: Failed to read .korvo.path.config: "
            deadline = time.time() + 10
            while time.time() < deadline and prefix not in s.output()[1]:
                time.sleep(0.05)
            out, err = s.output()
            ours = [l for l in err.splitlines() if l.startswith(("Failed", "WebSocket", "Error"))]
            self.assertEqual(len(ours), 1, err)
            self.assertTrue(ours[0].startswith(prefix), err)
            self.assertNotIn("Connecting to WebSocket server", out)
        finally:
            s.close(session.quit_selenium)


if __name__ == "__main__":
    session.main()
