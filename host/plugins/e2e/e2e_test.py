#!/usr/bin/env python3
"""End-to-end tests of the host's plug-ins: host_plugins_testapp's real windows
driven through WebKitWebDriver with selenium (tools/e2e/session.py), with the
grant table of its main.cpp and the test seam (dialog answers, recorded URL
launches and window moves).

    e2e_test.py --app PATH --desktop-app PATH --driver PATH [unittest args]

--desktop-app is the same program linked with the desktop build instead of
the seam; it is only started and poked where nothing opens on the screen.

Runs under Xvfb, with no window manager (re-executes itself under xvfb-run when
there is no display).
"""

import base64
import ctypes
import ctypes.util
import hashlib
import os
import shutil
import socket
import threading
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

import session

OPTS = session.options("app", "desktop_app", "driver")

CALL = """
window.call(arguments[0], arguments[1]).then((v) => done({ ok: v }), (e) => done({ err: e }));
"""



class LoopbackServer:
    """Accepts connections on a free loopback port, each served by `_client` on a thread."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen()
        self.port = self.sock.getsockname()[1]
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self._client, args=(conn,), daemon=True).start()

    def close(self):
        self.sock.close()


class EchoServer(LoopbackServer):
    """A WebSocket server that echoes text frames (RFC 6455, just enough)."""

    @staticmethod
    def _read(conn, n):
        data = b""
        while len(data) < n:
            chunk = conn.recv(n - len(data))
            if not chunk:
                raise ConnectionError
            data += chunk
        return data

    def _client(self, conn):
        try:
            head = b""
            while b"\r\n\r\n" not in head:
                head += conn.recv(1024)
            key = [l.split(b":", 1)[1].strip() for l in head.split(b"\r\n") if l.lower().startswith(b"sec-websocket-key")][0]
            accept = base64.b64encode(hashlib.sha1(key + b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest())
            conn.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         b"Sec-WebSocket-Accept: " + accept + b"\r\n\r\n")
            while True:
                b0, b1 = self._read(conn, 2)
                n = b1 & 0x7F
                if n == 126:
                    n = int.from_bytes(self._read(conn, 2), "big")
                elif n == 127:
                    n = int.from_bytes(self._read(conn, 8), "big")
                mask = self._read(conn, 4)
                payload = bytes(c ^ mask[i % 4] for i, c in enumerate(self._read(conn, n)))
                opcode = b0 & 0x0F
                if opcode == 8:
                    conn.sendall(bytes([0x88, len(payload)]) + payload)
                    return
                if opcode == 1 and len(payload) < 126:
                    conn.sendall(bytes([0x81, len(payload)]) + payload)
        except (ConnectionError, OSError, IndexError):
            pass
        finally:
            conn.close()


class ReplyServer(LoopbackServer):
    """Answers /bounded/small with a small JSON text and /bounded/huge with 1 GiB in
    chunks of 1 MiB, until the client hangs up."""

    huge_sent = 0

    def _client(self, conn):
        try:
            head = b""
            while b"\r\n\r\n" not in head:
                head += conn.recv(1024)
            if b" /bounded/huge " in head.split(b"\r\n")[0] + b" ":
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n")
                chunk = b"100000\r\n" + b" " * (1 << 20) + b"\r\n"
                for _ in range(1024):
                    conn.sendall(chunk)
                    self.huge_sent += 1 << 20
            else:
                body = b'{"small":true}'
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                             + str(len(body)).encode() + b"\r\nConnection: close\r\n\r\n" + body)
        except (ConnectionError, OSError):
            pass
        finally:
            conn.close()


class PluginsE2E(unittest.TestCase):
    APP = "app"

    @classmethod
    def setUpClass(cls):
        cls.tmp, cls.env = session.profile_folder("plugins-e2e-", ("data", "config", "cache", "state"))
        # No notification service: the session bus is not there.
        cls.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(cls.tmp, "no-bus")
        cls.wd = session.selenium_driver(OPTS.driver, getattr(OPTS, cls.APP), cls.env)
        assert session.wait_for(cls.wd, "return window.pageReady === true", 20), "main page did not load"
        cls.main = cls.wd.window_handles[0]

    @classmethod
    def tearDownClass(cls):
        session.quit_selenium(cls.wd)
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.wd.switch_to.window(self.main)
        self.assertTrue(session.wait_for(self.wd, "return window.pageReady === true"))

    def call(self, cmd, args=None):
        return session.run_async(self.wd, CALL, cmd, {} if args is None else args)

    def page(self, script):
        """Runs `script` (an expression giving a promise) in the page: {ok} or {err}."""
        return session.run_async(self.wd, f"Promise.resolve().then(() => {script}).then("
                                 "(v) => done({ ok: v === undefined ? null : v }), (e) => done({ err: String(e) }));")

    def seam(self):
        return self.call("seam_log")["ok"]

    # ---- the gate ----

    def test_gate_refuses_admits_and_names_unsupported_commands(self):
        cases = [
            ("plugin:window|set_fullscreen", {"label": "main"}, {"err": "Command plugin:window|set_fullscreen not allowed by ACL"}),
            ("plugin:window|hide", {"label": "main"}, {"err": "Command plugin:window|hide not allowed by ACL"}),  # denied
            ("plugin:fs|write_file", {"path": "/tmp/x"}, {"err": "Command plugin:fs|write_file not allowed by ACL"}),
            ("plugin:tray|new", {}, {"err": "Command plugin:tray|new is not supported by this host"}),
            ("plugin:tray|new", {}, {"err": "Command plugin:tray|new is not supported by this host"}),
            ("echo", {"a": 1}, {"ok": {"a": 1}}),  # the program's own commands need no grant
        ]
        for cmd, args, expected in cases:
            with self.subTest(cmd=cmd):
                self.assertEqual(self.call(cmd, args), expected)

    def test_admitted_window_commands_act_on_the_real_window(self):
        self.assertEqual(self.call("plugin:window|set_title", {"label": "main", "value": "Renamed"}), {"ok": None})
        self.assertEqual(self.call("plugin:window|title", {"label": "main"}), {"ok": "Renamed"})
        self.assertEqual(self.call("plugin:window|set_size",
                                   {"label": "main", "value": {"type": "Logical", "width": 640, "height": 420}}),
                         {"ok": None})
        self.assertTrue(session.wait_for(self.wd, "return window.innerWidth === 640 && window.innerHeight === 420"))
        self.assertEqual(self.call("plugin:window|inner_size", {"label": "main"}), {"ok": {"width": 640, "height": 420}})

    def test_window_without_grants_calls_no_host_command(self):
        before = set(self.wd.window_handles)
        res = session.run_async(self.wd, """
          window.call('plugin:webview|create_webview_window',
                      { options: { label: 'third', url: 'index.html', width: 400, height: 300 } })
            .then(() => done('created'), (e) => done('error: ' + e));
        """)
        self.assertEqual(res, "created")
        third = session.new_window(self.wd, before)
        self.wd.switch_to.window(third)
        try:
            self.assertTrue(session.wait_for(self.wd, "return window.pageReady === true"))
            self.assertEqual(self.call("plugin:window|title", {"label": "third"}),
                             {"err": "Command plugin:window|title not allowed by ACL"})
            self.assertEqual(self.call("echo", {"x": True}), {"ok": {"x": True}})
        finally:
            self.wd.switch_to.window(self.main)
            self.call("plugin:window|close", {"label": "third"})

    # ---- drag regions ----

    def actions(self, element, presses):
        pointer = ActionChains(self.wd, duration=0).move_to_element(element)
        for _ in range(presses):
            pointer.click()
        pointer.perform()
        pointer.reset_actions()

    def element(self, css):
        return self.wd.find_element(By.CSS_SELECTOR, css)

    def test_drag_region_moves_and_double_press_toggles_once(self):
        bar, caption = self.element("#bar"), self.element("#caption")
        start = self.seam()
        self.actions(bar, 1)
        self.assertTrue(self.wait_seam(lambda s: len(s["moves"]) == len(start["moves"]) + 1))
        self.assertEqual(self.seam()["moves"][-1], "main")

        # A press on a child of the region is the child's.
        self.actions(caption, 1)
        time.sleep(0.5)
        self.assertEqual(len(self.seam()["moves"]), len(start["moves"]) + 1)

        self.actions(bar, 2)
        self.assertTrue(self.wait_seam(lambda s: len(s["toggles"]) == len(start["toggles"]) + 1))
        time.sleep(0.5)
        after = self.seam()
        self.assertEqual(after["toggles"][len(start["toggles"]):], ["main"])
        self.assertEqual(len(after["moves"]), len(start["moves"]) + 2)  # the first press of the pair

    def wait_seam(self, test, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if test(self.seam()):
                return True
            time.sleep(0.05)
        return False

    # ---- dialog ----

    def test_dialog_answers_through_the_seam(self):
        self.call("seam_answer", {"answer": "/home/user/key.p12"})
        got = self.page("plugins.dialog.open({ multiple: false, directory: false, "
                        "filters: [{ name: 'Certificate', extensions: ['p12', 'pfx'] }] })")
        self.assertEqual(got, {"ok": "/home/user/key.p12"})
        shown = self.seam()["dialogs"][-1]
        self.assertEqual(shown["dialog"], "open")
        self.assertEqual(shown["filters"], [{"name": "Certificate", "extensions": ["p12", "pfx"]}])
        self.assertFalse(shown["multiple"])

        self.assertEqual(self.page("plugins.dialog.open()"), {"ok": None})  # cancelled
        self.call("seam_answer", {"answer": True})
        self.assertEqual(self.page("plugins.dialog.confirm('Delete it?', { title: 'Delete', kind: 'warning' })"),
                         {"ok": True})
        self.assertEqual(self.seam()["dialogs"][-1]["buttons"], "OkCancel")
        bad = self.page("plugins.dialog.open({ filters: [{ name: 'x' }] })")
        self.assertIn("filters", bad["err"])

    # ---- opener, HTTP, notification ----

    def test_opener_checks_its_scope_first(self):
        self.assertEqual(self.page("plugins.opener.openUrl('https://issues.example.org/new')"), {"ok": None})
        self.assertEqual(self.seam()["urls"][-1], "https://issues.example.org/new")
        for url in ("file:///etc/passwd", "javascript:alert(1)", "smb://server/share"):
            with self.subTest(url=url):
                self.assertEqual(self.page(f"plugins.opener.openUrl({url!r})"), {"err": f"Not allowed to open url {url}"})
        self.assertNotIn("file:///etc/passwd", self.seam()["urls"])

    def test_links_to_new_windows_go_to_the_default_handler(self):
        before = len(self.seam()["urls"])
        for link in ("#handled", "#outside"):
            self.element(link).click()
        self.assertTrue(self.wait_seam(lambda s: len(s["urls"]) > before))
        time.sleep(0.3)
        self.assertEqual(self.seam()["urls"][before:], ["https://docs.example.org/guide"])

    def test_http_refuses_urls_outside_its_scope(self):
        self.assertEqual(self.page("plugins.http.fetch('http://127.0.0.1:9/x')"),
                         {"err": "URL not allowed by scope: http://127.0.0.1:9/x"})

    def test_http_refuses_a_reply_over_the_limit_and_answers_the_next(self):
        server = ReplyServer()
        try:
            def fetch(path):
                rid = self.call("plugin:http|fetch", {"clientConfig": {
                    "url": f"http://127.0.0.1:{server.port}/bounded/{path}", "method": "GET"}})
                self.assertIn("ok", rid)
                return self.call("plugin:http|fetch_send", {"rid": rid["ok"]})

            self.assertEqual(fetch("huge"), {"err": "request or response body error: reply body larger than 16 MiB"})
            self.assertLess(server.huge_sent, 64 << 20)  # the client hung up soon after the limit
            head = fetch("small")
            self.assertEqual(head["ok"]["status"], 200, head)
            body = self.call("plugin:http|fetch_read_body", {"rid": head["ok"]["rid"]})
            self.assertEqual(bytes(body["ok"]), b'{"small":true}')
        finally:
            server.close()

    def test_a_throwing_command_rejects_its_call_and_the_program_goes_on(self):
        url = "http://127.0.0.1:1/x"
        # The JSON library throws on the number; the page gets the command's fixed text, not the library's.
        got = self.call("plugin:http|fetch", {"clientConfig": {"url": url, "method": 5}})
        self.assertEqual(got.get("err"), "Command plugin:http|fetch failed", got)
        self.assertIsInstance(self.call("plugin:http|fetch", {"clientConfig": {"url": url, "method": "GET"}})["ok"], int)
        self.assertTrue(self.wd.execute_script("return window.pageReady === true"))

    def test_notification_without_a_service_is_a_failure_line(self):
        got = self.page("plugins.notification.sendNotification({ title: 'Korvo', body: 'done' })")
        self.assertTrue(got.get("err", "").startswith("Failed to send notification: "), got)
        line = self.call("notify_native")["ok"]
        self.assertTrue(line.startswith("Failed to send notification: "), line)
        self.assertTrue(self.wd.execute_script("return window.pageReady === true"))  # still running

    # ---- file system and the application directories ----

    def test_file_system_inside_the_application_directories(self):
        local = self.call("app_dirs")["ok"]["localData"]
        self.assertEqual(local, os.path.join(self.tmp, "data", "org.korvo.plugins-testapp"))
        sub = local + "/notes"
        self.assertEqual(self.page(f"plugins.fs.mkdir({sub!r}, {{ recursive: true }})"), {"ok": None})
        self.assertTrue(os.path.isdir(sub))
        with open(os.path.join(sub, "a.txt"), "w") as f:
            f.write("text")
        self.assertEqual(self.page(f"plugins.fs.readTextFile({sub + '/a.txt'!r})"), {"ok": "text"})
        self.assertEqual(self.page(f"plugins.fs.exists({sub + '/b.txt'!r})"), {"ok": False})
        names = self.page(f"plugins.fs.readDir({sub!r}).then((l) => l.map((e) => e.name))")
        self.assertEqual(names, {"ok": ["a.txt"]})
        # The web view keeps its data below the local data folder, which the scope denies.
        self.wd.execute_script("localStorage.setItem('k', 'v')")
        self.assertTrue(os.path.isdir(os.path.join(local, "EBWebView")))
        for path in (local + "/EBWebView/storage", sub + "/../../../secret", "/etc/hostname", "relative/path"):
            with self.subTest(path=path):
                self.assertEqual(self.page(f"plugins.fs.exists({path!r})"), {"err": f"Path not allowed by scope: {path}"})

    # ---- WebSocket ----

    def test_websocket_connect_send_close(self):
        server = EchoServer()
        try:
            got = session.run_async(self.wd, f"""
              plugins.websocket.WebSocket.connect('ws://127.0.0.1:{server.port}/').then(async (ws) => {{
                const seen = [];
                // What came before the echo, taken when it comes: the close that the disconnect
                // causes may be told before or after the disconnect's own answer.
                ws.addListener((m) => {{
                  seen.push(m);
                  if (m.type === 'Text') {{ const before = [...seen]; ws.disconnect().then(() => done(before)); }}
                }});
                await ws.send('hello');
              }}, (e) => done('error: ' + e));
            """)
            self.assertEqual(got, [{"type": "Text", "data": "hello"}])
        finally:
            server.close()

    # ---- injected page scripts ----

    def test_page_scripts_run_first_in_the_top_frame_on_every_load(self):
        first = {"host": "object", "api": "object", "ext": True, "dragRegions": True}
        self.assertEqual(self.wd.execute_script("return window.firstScript"), first)
        self.assertTrue(session.wait_for(self.wd, "return window.frameSaw !== undefined"))
        self.assertEqual(self.wd.execute_script("return window.frameSaw"), {"api": "undefined", "dragRegions": False})
        self.assertEqual(self.wd.execute_script("""
          try { window.__TEST_API__.ext = 1; } catch (e) {}
          try { delete window.__TEST_API__.ext; } catch (e) {}
          return [window.__TEST_API__.ext.loaded, Object.keys(window.__TEST_API__).includes('ext')];
        """), [True, False])
        loads = self.wd.execute_script("return window.loads")
        self.wd.execute_script("window.pageReady = false; location.reload()")
        self.assertTrue(session.wait_for(self.wd, "return window.pageReady === true && window.loads === arguments[0]" .replace(
            "arguments[0]", str(loads + 1))))
        self.assertEqual(self.wd.execute_script("return window.firstScript"), first)


class DesktopBuildE2E(unittest.TestCase):
    """The desktop build starts, injects its scripts and follows its grants."""

    setUpClass = classmethod(PluginsE2E.setUpClass.__func__)
    tearDownClass = classmethod(PluginsE2E.tearDownClass.__func__)
    setUp = PluginsE2E.setUp
    call = PluginsE2E.call
    APP = "desktop_app"

    def test_starts_with_gate_and_page_scripts(self):
        self.assertEqual(self.wd.execute_script("return window.firstScript"),
                         {"host": "object", "api": "object", "ext": True, "dragRegions": True})
        self.assertEqual(self.call("plugin:tray|new"), {"err": "Command plugin:tray|new is not supported by this host"})
        self.assertEqual(self.call("plugin:window|set_fullscreen", {"label": "main"}),
                         {"err": "Command plugin:window|set_fullscreen not allowed by ACL"})
        # No pointer press led here: nothing to move the window with.
        self.assertEqual(self.call("plugin:window|start_dragging", {"label": "main"}),
                         {"err": "no left-button press to move window `main` with"})
        self.assertEqual(self.call("seam_log"), {"err": "Command seam_log not found"})

    def test_drag_region_moves_the_real_window(self):
        # A real pointer press through the X server (XTEST), not a synthesized one.
        try:
            x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
            xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        except OSError:
            self.skipTest("no XTEST client library")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        dpy = x11.XOpenDisplay(None)
        self.assertTrue(dpy)
        dpy = ctypes.c_void_p(dpy)

        def pointer(x, y, button=None):
            xtst.XTestFakeMotionEvent(dpy, -1, x, y, 0)
            if button is not None:
                xtst.XTestFakeButtonEvent(dpy, 1, button, 0)
            x11.XFlush(dpy)
            time.sleep(0.4)

        def position():
            return self.call("plugin:window|outer_position", {"label": "main"})["ok"]

        start = position()
        try:
            pointer(start["x"] + 350, start["y"] + 20)  # the free strip of the drag region
            pointer(start["x"] + 350, start["y"] + 20, True)
            deadline = time.time() + 10  # the move starts once the page's call has arrived
            while time.time() < deadline and position() == start:
                pointer(start["x"] + 400, start["y"] + 50)
                pointer(start["x"] + 420, start["y"] + 70)
        finally:
            pointer(start["x"] + 420, start["y"] + 70, False)
            x11.XCloseDisplay(dpy)
        end = position()
        self.assertEqual((end["x"] - start["x"], end["y"] - start["y"]), (70, 50))


if __name__ == "__main__":
    session.main(window_manager=False)
