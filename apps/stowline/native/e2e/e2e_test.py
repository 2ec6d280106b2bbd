#!/usr/bin/env python3
"""End-to-end tests of stowline: the real program under Xvfb, driven through
WebKitWebDriver, against a simulated SDK service that the tests control.

    e2e_test.py --app PATH --service PATH --driver PATH --harness DIR [unittest args]

DIR holds the host's end-to-end harness (its WebDriver client is used as is).
Each session gets a temporary profile folder: HOME points at it for the
commands, and nss_wrapper makes the password database name it as the home
directory for the event client, so the real home directory is never read.
"""

import argparse
import importlib.util
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

OPTS = None
WebDriver = None  # from the host's harness, imported in main()

INVOKE = """
window.__HOST_INTERNALS__.invoke(arguments[0], arguments[1]).then(
  (v) => done({ ok: v }), (e) => done({ err: e, type: typeof e }));
"""


class Session:
    """One stowline in a profile folder of its own, optionally with a service."""

    def __init__(self, with_service):
        self.tmp = tempfile.mkdtemp(prefix="stowline-e2e-")
        runtime = os.path.join(self.tmp, "run")
        os.mkdir(runtime, 0o700)
        self.service = None
        self.port = None
        if with_service:
            self.service = subprocess.Popen([OPTS.service, "--home", self.tmp], stdin=subprocess.PIPE,
                                            stdout=subprocess.PIPE, text=True, bufsize=1)
            self.port = int(self.service.stdout.readline())
        passwd = os.path.join(self.tmp, "passwd")
        group = os.path.join(self.tmp, "group")
        with open(passwd, "w") as f:
            f.write(f"tester:x:{os.getuid()}:{os.getgid()}:tester:{self.tmp}:/bin/sh\n")
        with open(group, "w") as f:
            f.write(f"tester:x:{os.getgid()}:\n")
        self.out = os.path.join(self.tmp, "stdout.txt")
        self.err = os.path.join(self.tmp, "stderr.txt")
        # The program as the driver starts it: its output kept, nss_wrapper in front.
        self.launcher = os.path.join(self.tmp, "stowline.sh")
        with open(self.launcher, "w") as f:
            f.write("#!/bin/sh\n"
                    f"exec env LD_PRELOAD=libnss_wrapper.so NSS_WRAPPER_PASSWD='{passwd}' "
                    f"NSS_WRAPPER_GROUP='{group}' '{OPTS.app}' \"$@\" >>'{self.out}' 2>>'{self.err}'\n")
        os.chmod(self.launcher, 0o755)
        self.env = dict(os.environ, HOME=self.tmp, XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                        XDG_DATA_HOME=os.path.join(self.tmp, "data"),
                        XDG_CACHE_HOME=os.path.join(self.tmp, "cache"))
        self.wd = WebDriver(OPTS.driver, self.launcher, self.env)
        assert self.wd.wait_for("return document.readyState === 'complete' && !!window.__HOST_INTERNALS__", 30), \
            "window main did not load its page"

    def tell(self, line):
        """Sends one line to the service; returns its one-line answer where it gives one."""
        self.service.stdin.write(line + "\n")
        self.service.stdin.flush()
        if line in ("clients", "upgrades"):
            return int(self.service.stdout.readline())
        return None

    def wait_for_service(self, line, value, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.tell(line) == value:
                return True
            time.sleep(0.05)
        return False

    def invoke(self, cmd, args=None):
        return self.wd.run_async(INVOKE, cmd, {} if args is None else args)

    def output(self):
        with open(self.out) as o, open(self.err) as e:
            return o.read(), e.read()

    def close(self):
        self.wd.quit()
        if self.service:
            self.service.stdin.close()
            self.service.wait(10)
        shutil.rmtree(self.tmp, ignore_errors=True)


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
    for name in ("--app", "--service", "--driver", "--harness"):
        parser.add_argument(name, required=True)
    global OPTS, WebDriver
    OPTS, rest = parser.parse_known_args()
    OPTS.app = os.path.abspath(OPTS.app)
    OPTS.service = os.path.abspath(OPTS.service)
    if not os.environ.get("DISPLAY") and shutil.which("xvfb-run") and not os.environ.get("STOWLINE_E2E_XVFB"):
        os.environ["STOWLINE_E2E_XVFB"] = "1"
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", sys.executable] + sys.argv)
    # Minimising, restoring and focusing need a window manager on the display.
    wm = None
    if shutil.which("openbox"):
        wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
    spec = importlib.util.spec_from_file_location("host_e2e", os.path.join(OPTS.harness, "e2e_test.py"))
    harness = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(harness)
    WebDriver = harness.WebDriver
    try:
        unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
    finally:
        if wm:
            wm.terminate()
            wm.wait(10)


if __name__ == "__main__":
    main()
