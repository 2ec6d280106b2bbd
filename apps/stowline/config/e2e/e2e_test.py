#!/usr/bin/env python3
"""End-to-end tests of stowline's compiled-in configuration: the real program
under Xvfb with a window manager, driven through WebKitWebDriver with selenium.

    e2e_test.py --app PATH --driver PATH --screenshots DIR [unittest args]

The program runs in a temporary profile folder (tools/e2e/session.py). No SDK service
runs: the configuration needs none.
"""

import http.server
import os
import re
import subprocess
import threading
import time
import unittest

import session

OPTS = session.options("app", "driver", "screenshots")

POLICY_PORT = 12346
CORE_MEMBERS = sorted(["app", "core", "dpi", "event", "image", "menu", "mocks", "path", "tray", "webview",
                       "webviewWindow", "window"])
EXTENSION_MEMBERS = ["dialog", "fs", "http", "log", "notification", "opener", "websocket"]

# What a page sees of the API global: its enumerable members, and for each
# extension member its kind, its property flags and whether assigning to it
# (in sloppy and in strict mode) changed it.
API_SHAPE = """
const api = window.__HOST__;
if (!api) return null;
const ext = {};
for (const name of arguments[0]) {
  const d = Object.getOwnPropertyDescriptor(api, name);
  if (!d) { ext[name] = null; continue; }
  const before = api[name];
  try { api[name] = 'replaced'; } catch (e) {}
  let strictThrew = false;
  try { (function () { 'use strict'; api[name] = 'replaced'; })(); } catch (e) { strictThrew = true; }
  ext[name] = { type: typeof d.value, writable: !!d.writable, enumerable: d.enumerable,
                configurable: d.configurable, unchanged: api[name] === before, strictThrew };
}
return { members: Object.keys(api).sort(), ext };
"""

# CALL % expression: an expression on `api` (the API global) and `w` (the
# current window), written into the script (the page's policy forbids eval).
CALL = """
const api = window.__HOST__;
const w = api.window.getCurrentWindow();
Promise.resolve().then(() => %s).then(
  (v) => done({ ok: v === undefined ? null : v }), (e) => done({ err: String(e) }));
"""


def refused(command):
    return {"err": f"Command plugin:{command} not allowed by ACL"}


# Host commands a window of stowline may call, and ones it may not.
GRANTED = [
    ("w.isMaximized()", {"ok": False}),
    ("api.event.emit('config-e2e', { n: 1 })", {"ok": None}),
    ("api.event.listen('config-e2e', () => {}).then((un) => typeof un)", {"ok": "function"}),
    ("w.scaleFactor()", {"ok": 1}),
]
UNGRANTED = [
    ("w.setTitle('changed')", refused("window|set_title")),
    ("w.setSize(new api.dpi.LogicalSize(500, 500))", refused("window|set_size")),
    ("w.hide()", refused("window|hide")),
    ("api.opener.openPath('/tmp')", refused("opener|open_path")),
    # The page's confirm box is a message box; the command of its own is not granted.
    ("api.core.invoke('plugin:dialog|confirm', { message: 'sure?' })", refused("dialog|confirm")),
] + [(f"api.log.{level}('a line')", refused("log|log")) for level in ("trace", "debug", "info", "warn", "error")]


def xwininfo(*args):
    return subprocess.run(["xwininfo", *args], capture_output=True, text=True, check=True).stdout


def field(info, name):
    m = re.search(rf"^\s*{re.escape(name)}:\s*(-?\d+)", info, re.M)
    return int(m.group(1)) if m else None


class Recorder(http.server.BaseHTTPRequestHandler):
    """Answers every GET and notes its path on the server."""

    def do_GET(self):
        self.server.paths.append(self.path)
        self.send_response(200)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"ok")

    def log_message(self, *args):
        pass


def listener(port):
    """A recording HTTP server on 127.0.0.1:port, or None when the port is taken."""
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Recorder)
    except OSError:
        return None
    server.paths = []
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Configuration(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = session.open_session(OPTS.app, OPTS.driver, prefix="stowline-config-e2e-")
        cls.wd = cls.s.driver
        cls.main = cls.wd.window_handles[0]
        # Window "main" as it opened, before any test moves or resizes it.
        cls.opened = xwininfo("-name", "Stowline")
        cls.root = xwininfo("-root")
        cls.xid = re.search(r"Window id: (0x[0-9a-f]+)", cls.opened).group(1)
        os.makedirs(OPTS.screenshots, exist_ok=True)
        session.screenshot(cls.wd, os.path.join(OPTS.screenshots, "main.png"))
        cls.windows = {"main": cls.main}

    @classmethod
    def tearDownClass(cls):
        cls.s.close(session.quit_selenium)

    def setUp(self):
        self.wd.switch_to.window(self.main)

    def window(self, label):
        """Switches to the window of this label, created from "main" at run time when needed."""
        if label not in self.windows:
            self.wd.switch_to.window(self.main)
            before = set(self.wd.window_handles)
            res = session.run_async(self.wd, """
              const w = new window.__HOST__.webviewWindow.WebviewWindow(arguments[0],
                  { url: 'index.html', title: arguments[0], width: 500, height: 400 });
              w.once('host://created', () => done('created'));
              w.once('host://error', (e) => done('error: ' + e.payload));
            """, label)
            self.assertEqual(res, "created")
            handle = session.new_window(self.wd, before)
            self.windows[label] = handle
        self.wd.switch_to.window(self.windows[label])
        self.assertTrue(session.wait_for(self.wd, "return document.readyState === 'complete'"))
        return self.windows[label]

    def call(self, expression):
        return session.run_async(self.wd, CALL % expression)

    # ---- window "main" ----

    def test_main_opens_centred_at_its_size(self):
        width, height = field(self.opened, "Width"), field(self.opened, "Height")
        self.assertEqual((width, height), (900, 600))
        x, y = field(self.opened, "Absolute upper-left X"), field(self.opened, "Absolute upper-left Y")
        screen_w, screen_h = field(self.root, "Width"), field(self.root, "Height")
        self.assertLessEqual(abs(x - (screen_w - width) // 2), 1, self.opened)
        self.assertLessEqual(abs(y - (screen_h - height) // 2), 1, self.opened)
        self.assertEqual(self.wd.execute_script("return [window.innerWidth, window.innerHeight]"), [900, 600])

    def test_main_is_undecorated_and_transparent(self):
        # A transparent window has an alpha channel: a 32-bit visual.
        self.assertEqual(field(self.opened, "Depth"), 32, self.opened)
        hints = subprocess.run(["xprop", "-id", self.xid, "_MOTIF_WM_HINTS"], capture_output=True,
                               text=True, check=True).stdout
        flags = [int(v, 0) for v in hints.split("=")[1].split(",")]
        self.assertTrue(flags[0] & 2, hints)  # the decorations field is set...
        self.assertEqual(flags[2], 0, hints)  # ...and asks for none
        # The window manager framed nothing around it.
        frame = xwininfo("-id", self.xid, "-frame")
        self.assertEqual((field(frame, "Width"), field(frame, "Height")), (900, 600), frame)
        self.assertEqual(self.call("w.isDecorated()"), {"ok": False})

    def test_main_cannot_be_made_smaller_than_its_minimum(self):
        hints = subprocess.run(["xprop", "-id", self.xid, "WM_NORMAL_HINTS"], capture_output=True,
                               text=True, check=True).stdout
        self.assertIn("program specified minimum size: 416 by 309", hints)
        try:
            self.wd.set_window_rect(width=200, height=100)
            self.assertTrue(session.wait_for(self.wd, "return window.innerWidth <= 420"), "the window did not shrink")
            time.sleep(0.3)
            self.assertEqual(self.wd.execute_script("return [window.innerWidth, window.innerHeight]"), [416, 309])
        finally:
            self.wd.set_window_rect(width=900, height=600)

    # ---- the API global ----

    def assert_api_shape(self):
        shape = self.wd.execute_script(API_SHAPE, EXTENSION_MEMBERS)
        self.assertIsNotNone(shape, "the page has no API global")
        self.assertEqual(shape["members"], CORE_MEMBERS)
        for name in EXTENSION_MEMBERS:
            with self.subTest(member=name):
                self.assertEqual(shape["ext"][name], {"type": "object", "writable": False, "enumerable": False,
                                                      "configurable": False, "unchanged": True,
                                                      "strictThrew": True})

    def test_api_global_in_every_window_and_after_reload(self):
        for label in ("main", "repository"):
            with self.subTest(window=label):
                self.window(label)
                self.assert_api_shape()
                self.wd.execute_script("window.__reloaded = false; return null")
                self.wd.refresh()
                self.assertTrue(session.wait_for(
                    self.wd, "return document.readyState === 'complete' && window.__reloaded === undefined"))
                self.assert_api_shape()

    # ---- grants ----

    def test_granted_commands_succeed_and_others_are_refused(self):
        for label in ("main", "repository"):
            self.window(label)
            for expression, expected in GRANTED + UNGRANTED:
                with self.subTest(window=label, call=expression):
                    self.assertEqual(self.call(expression), expected)
        self.wd.switch_to.window(self.main)
        self.assertEqual(self.wd.execute_script("return document.title"), "Korvo Stowline")

    def test_window_of_another_label_reaches_only_the_programs_commands(self):
        self.window("other")
        for expression, command in [
            ("w.isMaximized()", "window|is_maximized"),
            ("w.close()", "window|close"),
            ("api.event.emit('config-e2e', 1)", "event|emit"),
            ("api.event.listen('config-e2e', () => {})", "event|listen"),
            ("api.opener.openUrl('https://example.com/')", "opener|open_url"),
        ]:
            with self.subTest(call=expression):
                self.assertEqual(self.call(expression), refused(command))
        self.assertEqual(self.call("api.core.invoke('initialize_sdk')"), {"ok": "SDK initialization started"})
        self.assertEqual(self.call("api.core.invoke('no_such_command')"),
                         {"err": "Command no_such_command not found"})

    # ---- content security policy ----

    FETCH = """
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
    fetch(arguments[0], { mode: 'no-cors', cache: 'no-store' }).then(
      (r) => done({ fetched: r.type, violations }),
      (e) => setTimeout(() => done({ failed: e.name, violations }), 100));
    """

    def test_policy_blocks_connections_to_other_ports(self):
        server = listener(0)
        try:
            port = server.server_address[1]
            for url in (f"http://127.0.0.1:{port}/blocked", f"http://localhost:{port}/blocked"):
                with self.subTest(url=url):
                    res = session.run_async(self.wd, self.FETCH, url)
                    self.assertEqual(res["failed"], "TypeError", res)
                    self.assertIn("connect-src", res["violations"])
            self.assertEqual(server.paths, [])
        finally:
            server.shutdown()
            server.server_close()

    def test_policy_allows_port_12346_on_the_loopback_address(self):
        server = listener(POLICY_PORT)
        if server is None:
            self.skipTest(f"port {POLICY_PORT} is in use on this machine; the allowed connection was not tried")
        try:
            res = session.run_async(self.wd, self.FETCH, f"http://127.0.0.1:{POLICY_PORT}/allowed")
            self.assertEqual(res, {"fetched": "opaque", "violations": []})
            self.assertEqual(server.paths, ["/allowed"])
        finally:
            server.shutdown()
            server.server_close()


if __name__ == "__main__":
    # Framing and size limits are the window manager's to apply.
    session.main()
