#!/usr/bin/env python3
"""End-to-end tests of stowline: the real program under Xvfb, driven through
WebKitWebDriver, against a simulated SDK service that the tests control.

    e2e_test.py --app PATH --service PATH --driver PATH --harness DIR --session DIR [unittest args]

--harness holds the host's end-to-end harness (its WebDriver client is used as
is), --session the shared session helper (tools/e2e/session.py): each session
gets a temporary profile folder that HOME and the password database both name.
"""

import argparse
import importlib.util
import json
import os
import subprocess
import sys
import time
import unittest

OPTS = None
WebDriver = None  # from the host's harness, imported in main()
SharedSession = None  # tools/e2e/session.py, imported in main()

INVOKE = """
window.__HOST_INTERNALS__.invoke(arguments[0], arguments[1]).then(
  (v) => done({ ok: v }), (e) => done({ err: e, type: typeof e }));
"""


class Session:
    """One stowline in a profile folder of its own (tools/e2e/session.py), optionally with
    a service."""

    def __init__(self, with_service):
        self.shared = SharedSession(OPTS.app, lambda launcher, env: WebDriver(OPTS.driver, launcher, env),
                                    service=[OPTS.service] if with_service else None, prefix="stowline-e2e-")
        for name in ("tmp", "port", "launcher", "env", "tell", "wait_for_service", "output"):
            setattr(self, name, getattr(self.shared, name))
        self.wd = self.shared.driver
        assert self.wd.wait_for("return document.readyState === 'complete' && !!window.__HOST_INTERNALS__", 30), \
            "window main did not load its page"

    def invoke(self, cmd, args=None):
        return self.wd.run_async(INVOKE, cmd, {} if args is None else args)

    def close(self):
        self.shared.close(lambda wd: wd.quit())


class WithService(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = Session(with_service=True)
        assert cls.s.wait_for_service("clients", 1), "the event client did not connect"

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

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
        keys = self.s.wd.run_async("""
          window.__HOST_INTERNALS__.invoke('get_template_apps', { appType: 'a', version: 'v' }).then(
              (v) => done(Object.keys(v[0])), (e) => done('err ' + e));
        """)
        self.assertEqual(keys, ["id", "name", "description", "version", "category"])

    def test_service_frames_reach_page_listeners(self):
        self.assertTrue(self.s.wd.run_async("""
          window.got = [];
          Promise.all(['progress', 'server-log'].map((name) =>
              window.__HOST_INTERNALS__.listen(name, (e) => window.got.push([name, e.payload])))).then(() => done(true));
        """))
        self.s.tell('text {"processId":"p1","payload":{"progress":40,"metrics":{"totalSteps":200}}}')
        self.s.tell("text [SVR_LOG] [INFO] relayed")
        self.assertTrue(self.s.wd.wait_for("return window.got.length >= 2"))
        self.assertEqual(self.s.wd.run("return window.got"), [
            ["progress", {"max_progress": 200, "process_id": "p1", "progress": 40}],
            ["server-log", "[SVR_LOG] [INFO] relayed"],
        ])

    def test_second_launch_shows_and_focuses_main(self):
        wd = self.s.wd
        minimized = wd.run_async(
            "window.__HOST__.window.getCurrentWindow().minimize().then(() => done(true), (e) => done('' + e))")
        self.assertIs(minimized, True)
        self.assertTrue(wd.wait_for("return document.visibilityState === 'hidden' && !document.hasFocus()"),
                        "main did not leave the screen (is a window manager running?)")
        started = time.time()
        proc = subprocess.run([self.s.launcher, "--ignored", "argument"], env=self.s.env, timeout=30)
        self.assertEqual(proc.returncode, 0)
        self.assertLess(time.time() - started, 10)
        self.assertTrue(wd.wait_for("return document.visibilityState === 'visible' && document.hasFocus()"))
        self.assertEqual(len(wd.handles()), 1, "the second launch opened a window of its own")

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
        s = Session(with_service=False)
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
            s.close()


def main():
    parser = argparse.ArgumentParser()
    for name in ("--app", "--service", "--driver", "--harness", "--session"):
        parser.add_argument(name, required=True)
    global OPTS, WebDriver, SharedSession
    OPTS, rest = parser.parse_known_args()
    OPTS.app = os.path.abspath(OPTS.app)
    OPTS.service = os.path.abspath(OPTS.service)
    sys.path.insert(0, OPTS.session)
    import session
    SharedSession = session.Session
    spec = importlib.util.spec_from_file_location("host_e2e", os.path.join(OPTS.harness, "e2e_test.py"))
    harness = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(harness)
    WebDriver = harness.WebDriver
    session.run_under_display("STOWLINE_E2E_XVFB", lambda: unittest.main(argv=[sys.argv[0]] + rest, verbosity=2))


if __name__ == "__main__":
    main()
