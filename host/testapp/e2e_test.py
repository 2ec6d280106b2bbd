#!/usr/bin/env python3
"""End-to-end tests of the desktop host, driving host_testapp's real windows
through WebKitWebDriver (W3C WebDriver over HTTP, standard library only).

    e2e_test.py --app PATH --driver PATH --screenshots DIR [unittest args]

Runs under Xvfb (re-executes itself under xvfb-run when there is no display).
Screenshots of the windows are written to DIR.
"""

import argparse
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

OPTS = None


def read(path):
    with open(path) as f:
        return f.read()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriver:
    """A minimal W3C WebDriver client."""

    def __init__(self, driver, app, env):
        self.port = free_port()
        self.base = f"http://127.0.0.1:{self.port}"
        self.proc = subprocess.Popen([driver, f"--port={self.port}"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=open(os.environ.get("HOST_E2E_LOG", os.devnull), "w"))
        deadline = time.time() + 20
        while True:
            try:
                self._call("GET", "/status")
                break
            except (urllib.error.URLError, ConnectionError):
                if time.time() > deadline:
                    raise
                time.sleep(0.1)
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": app, "args": ["--automation"]}}}}
        self.session = self._call("POST", "/session", caps)["sessionId"]

    def _call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=60) as r:
                return json.loads(r.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            raise RuntimeError(f"{method} {path}: {e.code} {e.read()[:500]!r}") from None

    def s(self, method, path, body=None):
        return self._call(method, f"/session/{self.session}{path}", body)

    def run(self, script, *args):
        return self.s("POST", "/execute/sync", {"script": script, "args": list(args)})

    def run_async(self, script, *args):
        """`script` ends by calling done(value)."""
        wrapped = "const done = arguments[arguments.length - 1];\n" + script
        return self.s("POST", "/execute/async", {"script": wrapped, "args": list(args)})

    def handles(self):
        return self.s("GET", "/window/handles")

    def new_handle(self, before, timeout=10):
        """The one window handle that appeared since `before` (a set of handles)."""
        deadline = time.time() + timeout
        while time.time() < deadline and not set(self.handles()) - before:
            time.sleep(0.05)
        (handle,) = set(self.handles()) - before
        return handle

    def switch(self, handle):
        self.s("POST", "/window", {"handle": handle})

    def url(self):
        return self.s("GET", "/url")

    def screenshot(self, path):
        png = base64.b64decode(self.s("GET", "/screenshot"))
        with open(path, "wb") as f:
            f.write(png)

    def wait_for(self, script, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                if self.run(script):
                    return True
            except RuntimeError as e:
                # A poll that lands while the page reloads is cut off by the unload;
                # the page is not ready yet, so poll again.
                if "no such frame" not in str(e):
                    raise
            time.sleep(0.05)
        return False

    def quit(self):
        try:
            self.s("DELETE", "")
        except Exception:
            pass
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


INVOKE = """
hostApi.core.invoke(arguments[0], arguments[1]).then(
  (v) => done({ ok: v }), (e) => done({ err: e, type: typeof e }));
"""


class HostE2E(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="host-e2e-")
        runtime = os.path.join(cls.tmp, "run")
        os.mkdir(runtime, 0o700)
        cls.env = dict(os.environ, HOME=cls.tmp, XDG_RUNTIME_DIR=runtime,
                       XDG_DATA_HOME=os.path.join(cls.tmp, "data"),
                       XDG_CACHE_HOME=os.path.join(cls.tmp, "cache"))
        cls.wd = WebDriver(OPTS.driver, OPTS.app, cls.env)
        assert cls.wd.wait_for("return window.pageReady === true", 20), "main page did not load"
        cls.main = cls.wd.handles()[0]
        os.makedirs(OPTS.screenshots, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.wd.quit()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.wd.switch(self.main)

    def invoke(self, cmd, args=None):
        return self.wd.run_async(INVOKE, cmd, {} if args is None else args)

    def open_second(self):
        """Window "second", created by the page at run time; returns its handle."""
        if getattr(type(self), "second", None):
            return type(self).second
        before = set(self.wd.handles())
        res = self.wd.run_async("""
          const w = new hostApi.webviewWindow.WebviewWindow('second',
              { url: 'index.html', title: 'Second', width: 500, height: 400 });
          w.once('host://created', () => done('created'));
          w.once('host://error', (e) => done('error: ' + e.payload));
        """)
        self.assertEqual(res, "created")
        handle = self.wd.new_handle(before)
        self.wd.switch(handle)
        self.assertTrue(self.wd.wait_for("return window.pageReady === true"))
        self.assertEqual(self.wd.run("return hostApi.window.getCurrentWindow().label"), "second")
        self.wd.screenshot(os.path.join(OPTS.screenshots, "second-window.png"))
        self.wd.switch(self.main)
        type(self).second = handle
        return handle

    # ---- IPC ----

    def test_invoke_answers(self):
        cases = [
            ("echo", {"a": 1, "b": ["x", None]}, {"ok": {"a": 1, "b": ["x", None]}}),
            ("fail", {"why": "boom"}, {"err": "it failed: boom", "type": "string"}),
            ("x", {}, {"err": "Command x not found", "type": "string"}),
            ("Echo", {}, {"err": "Command Echo not found", "type": "string"}),
            ("fail", {}, {"err": "invalid args `why` for command `fail`: command fail missing required key why",
                          "type": "string"}),
            ("plugin:nothing|here", {}, {"err": "Command plugin:nothing|here not found", "type": "string"}),
            ("drop", {}, {"err": "Command drop was dropped without an answer", "type": "string"}),
            # A handler's exception is the call's rejection, never the end of the program.
            ("throw", {"why": "boom"}, {"err": "boom", "type": "string"}),
            ("plugin:testapp|throw", {"why": "bang"}, {"err": "bang", "type": "string"}),
            ("echo", {"after": "throws"}, {"ok": {"after": "throws"}}),
        ]
        for cmd, args, expected in cases:
            with self.subTest(cmd=cmd, args=args):
                self.assertEqual(self.invoke(cmd, args), expected)

    def test_text_written_by_the_program_keeps_its_key_order(self):
        res = self.wd.run_async("""
          hostApi.core.invoke('raw', { text: '{"b":1,"a":2}' }).then((v) => done(Object.keys(v)), (e) => done('err ' + e));
        """)
        self.assertEqual(res, ["b", "a"])
        res = self.wd.run_async("""
          hostApi.event.once('raw-order', (e) => done(Object.keys(e.payload))).then(
            () => hostApi.core.invoke('raw', { text: '{"d":1,"c":2}', event: 'raw-order' }));
        """)
        self.assertEqual(res, ["d", "c"])
        self.assertEqual(self.invoke("raw", {"text": '1,"e":"x"'}),
                         {"err": "Command raw answered with invalid JSON", "type": "string"})
        self.assertEqual(self.invoke("raw", {"text": '1],["raw-order",[1],2', "event": "raw-order"}),
                         {"err": "the payload of event `raw-order` is not JSON", "type": "string"})

    def test_bytes_payload(self):
        res = self.wd.run_async("""
          hostApi.core.invoke('bytes_length', new Uint8Array([1, 2, 3, 250])).then(done, (e) => done('err ' + e));
        """)
        self.assertEqual(res, 4)
        res = self.wd.run_async("""
          hostApi.core.invoke('fail', new Uint8Array([1])).then(done, (e) => done(e));
        """)
        self.assertEqual(res, "invalid args `why` for command `fail`: command fail expected a value for key why "
                              "but the IPC call used a bytes payload")

    def test_deep_message_is_refused_and_the_program_keeps_answering(self):
        refused = "IPC message refused: nested deeper than 128 levels"
        # Posted straight to the message channel, as any page script can.
        got = self.wd.run_async("""
          const text = '{"c":"echo","a":' + '['.repeat(100000) + ']'.repeat(100000) + '}';
          const started = performance.now();
          window.webkit.messageHandlers.__host_ipc.postMessage(text).then(
            (r) => done({ reply: JSON.parse(r), ms: performance.now() - started }), (e) => done({ err: String(e) }));
        """)
        self.assertEqual(got.get("reply"), {"ok": False, "e": refused}, got)
        print(f"\n100,000-level message answered in {got['ms']:.1f} ms", file=sys.stderr)
        # Through the page API, with the page's token (the page's own serialiser
        # stops far short of 100,000 levels).
        got = self.wd.run_async("""
          let deep = [];
          for (let i = 0; i < 2000; i++) deep = [deep];
          hostApi.core.invoke('echo', { deep }).then(() => done({ answered: true }), (e) => done({ err: e }));
        """)
        self.assertEqual(got, {"err": refused})
        self.assertEqual(self.invoke("echo", {"still": "answering"}), {"ok": {"still": "answering"}})
        level_128 = 1
        for _ in range(127):
            level_128 = [level_128]
        self.assertEqual(self.invoke("echo", {"v": level_128}), {"ok": {"v": level_128}})

    def test_prototype_hooks_never_see_the_token(self):
        seen = self.wd.run_async("""
          const seen = [];
          const look = (o) => { for (const k of Object.getOwnPropertyNames(o)) seen.push(String(o[k])); };
          const keys = ['t', 'c', 'a', 'b'];
          for (const k of keys) {
            Object.defineProperty(Object.prototype, k, { configurable: true, set(v) {
              look(this);
              Object.defineProperty(this, k, { value: v, writable: true, enumerable: true, configurable: true });
            } });
          }
          Object.defineProperty(Object.prototype, 'toJSON', { configurable: true, writable: true,
            value: function () { look(this); return Array.isArray(this) ? this.slice() : Object.assign({}, this); } });
          const restore = () => { for (const k of [...keys, 'toJSON']) delete Object.prototype[k]; };
          Promise.all([hostApi.core.invoke('echo', { x: [1] }), hostApi.core.invoke('bytes_length', new Uint8Array([1, 2]))])
            .then((r) => { restore(); done({ answers: r, seen }); }, (e) => { restore(); done({ err: String(e), seen }); });
        """)
        self.assertEqual(seen.get("answers"), [{"x": [1]}, 2], seen)
        self.assertFalse([s for s in seen["seen"] if len(s) == 32 and all(c in "0123456789abcdef" for c in s)], seen)

    def test_bridge_is_read_only(self):
        self.assertEqual(self.wd.run("""
          try { window.__HOST_INTERNALS__ = null; } catch (e) {}
          try { window.__HOST_INTERNALS__.invoke = null; } catch (e) {}
          return typeof window.__HOST_INTERNALS__.invoke;
        """), "function")

    # ---- events ----

    def test_worker_events_reach_two_windows_in_order(self):
        second = self.open_second()
        count = 2000
        for h in (self.main, second):
            self.wd.switch(h)
            self.wd.run_async("collect('tick').then(() => done(true))")
        self.wd.switch(self.main)
        self.assertEqual(self.invoke("emit_ticks", {"event": "tick", "count": count}), {"ok": None})
        for h in (self.main, second):
            self.wd.switch(h)
            self.assertTrue(self.wd.wait_for(f"return window.received.tick.length >= {count}"))
            self.assertEqual(self.wd.run("return window.received.tick"), list(range(count)))

    def test_emit_to_reaches_only_that_label(self):
        second = self.open_second()
        for h in (self.main, second):
            self.wd.switch(h)
            self.wd.run_async("collect('aimed').then(() => done(true))")
        # A listener in main aimed at "second" hears events sent to "second".
        self.wd.switch(self.main)
        self.wd.run_async("""
          window.aimed = [];
          hostApi.event.listen('aimed', (e) => window.aimed.push(e.payload),
                               { target: { kind: 'Window', label: 'second' } }).then(() => done(true));
        """)
        self.assertEqual(self.invoke("emit_ticks", {"event": "aimed", "count": 3, "to": "second"}), {"ok": None})
        self.wd.switch(second)
        self.assertTrue(self.wd.wait_for("return window.received.aimed.length === 3"))
        self.wd.switch(self.main)
        self.assertTrue(self.wd.wait_for("return window.aimed.length === 3"))
        time.sleep(0.3)
        self.assertEqual(self.wd.run("return window.received.aimed"), [])

    def test_page_emit_and_once(self):
        res = self.wd.run_async("""
          const got = [];
          hostApi.event.once('ping', (e) => got.push(e.payload)).then(async () => {
            await hostApi.event.emit('ping', { n: 1 });
            await hostApi.event.emit('ping', { n: 2 });
            setTimeout(() => done(got), 300);
          });
        """)
        self.assertEqual(res, [{"n": 1}])

    # ---- windows ----

    def test_runtime_window_gets_options_and_defaults(self):
        self.open_second()
        info = self.invoke("window_info", {"label": "second"})["ok"]
        self.assertEqual(info["title"], "Second")
        self.assertEqual((info["width"], info["height"]), (500, 400))
        self.assertTrue(info["decorated"], "decorations default to on")
        self.assertTrue(info["resizable"], "resizable defaults to on")
        self.assertTrue(info["visible"])
        res = self.wd.run_async("""
          const w = new hostApi.webviewWindow.WebviewWindow('second', { url: 'index.html' });
          w.once('host://error', (e) => done(e.payload));
          w.once('host://created', () => done('created twice'));
        """)
        self.assertEqual(res, "a window with label `second` already exists")

    def test_close_request_can_be_prevented(self):
        self.wd.run_async("collect('host://close-requested', { target: { kind: 'Window', label: 'main' } })"
                          ".then(() => done(true))")
        self.assertEqual(self.invoke("keep_main_open", {"on": True}), {"ok": None})
        try:
            self.assertEqual(self.invoke("close_window", {"label": "main"}), {"ok": None})
            self.assertTrue(self.wd.wait_for("return window.received['host://close-requested'].length === 1"))
            self.assertTrue(self.invoke("window_info", {"label": "main"})["ok"]["visible"])
        finally:
            self.invoke("keep_main_open", {"on": False})

    def test_owned_frameless_window(self):
        res = self.wd.run_async("""
          const w = new hostApi.webviewWindow.WebviewWindow('owned', { url: '/some/route', title: 'Owned',
              width: 300, height: 200, decorations: false, transparent: true, shadow: false, resizable: false,
              parent: 'main' });
          w.once('host://created', () => done('created'));
          w.once('host://error', (e) => done('error: ' + e.payload));
        """)
        self.assertEqual(res, "created")
        info = self.invoke("window_info", {"label": "owned"})["ok"]
        self.assertEqual((info["title"], info["width"], info["height"]), ("Owned", 300, 200))
        self.assertFalse(info["decorated"])
        self.assertFalse(info["resizable"])
        res = self.wd.run_async("""
          const w = new hostApi.webviewWindow.WebviewWindow('orphan', { parent: 'nobody' });
          w.once('host://error', (e) => done(e.payload));
        """)
        self.assertEqual(res, "parent window `nobody` not found")

    def test_main_window_from_settings(self):
        info = self.invoke("window_info", {"label": "main"})["ok"]
        self.assertEqual((info["title"], info["width"], info["height"]), ("Host test", 800, 600))
        self.wd.screenshot(os.path.join(OPTS.screenshots, "main-window.png"))

    # ---- single instance ----

    def test_second_launch_is_forwarded(self):
        self.wd.run_async("collect('second-instance').then(() => done(true))")
        cwd = tempfile.mkdtemp(dir=self.tmp)
        started = time.time()
        proc = subprocess.run([OPTS.app, "--hello", "world"], env=self.env, cwd=cwd, timeout=30,
                              capture_output=True)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertLess(time.time() - started, 10)
        self.assertTrue(self.wd.wait_for("return window.received['second-instance'].length === 1"))
        got = self.wd.run("return window.received['second-instance'][0]")
        self.assertEqual(got["args"][1:], ["--hello", "world"])
        self.assertEqual(os.path.realpath(got["cwd"]), os.path.realpath(cwd))
        self.assertEqual(len(self.wd.handles()), len(set(self.wd.handles())))

    def test_zz_last_window_closed_ends_the_process(self):
        # Runs last: closes every window; "owned" goes with its owner "main".
        self.open_second()
        (app_pid,) = [int(p) for p in read(f"/proc/{self.wd.proc.pid}/task/{self.wd.proc.pid}/children").split()]
        for h in (type(self).second, self.main):
            self.wd.switch(h)
            self.wd.s("DELETE", "/window")
            if h == type(self).second:
                self.assertTrue(os.path.exists(f"/proc/{app_pid}"), "closing one of two windows ends nothing")
        deadline = time.time() + 10
        def gone():
            try:
                return read(f"/proc/{app_pid}/stat").split(")")[1].split()[0] in ("Z", "X")
            except (FileNotFoundError, ProcessLookupError):  # reaped between open and read
                return True
        while time.time() < deadline and not gone():
            time.sleep(0.05)
        self.assertTrue(gone(), "the process outlived its last window")

    # ---- origins ----

    def test_foreign_frame_gets_no_answer_and_runs_nothing(self):
        before = self.invoke("get_counter")["ok"]
        report = self.wd.run_async("""
          window.addEventListener('message', (e) => { if (e.data && e.data.frameReport) done(e.data.frameReport); });
          const f = document.createElement('iframe');
          f.setAttribute('sandbox', 'allow-scripts');
          f.src = '/frame.html';
          document.body.appendChild(f);
        """)
        self.assertEqual(report["hostGlobal"], "undefined")
        self.assertEqual(report["parentHost"], "blocked")
        for r in report["results"]:
            self.assertNotIn("ok", json.dumps(r), r)  # no host envelope came back
        self.assertEqual(self.invoke("get_counter")["ok"], before)

    def test_navigation_to_other_origins_is_refused(self):
        start = self.wd.url()
        for target in ("http://127.0.0.1:9/", "file:///etc/hostname", "data:text/html,hi"):
            with self.subTest(target=target):
                self.wd.run("location.href = arguments[0]", target)
                time.sleep(0.5)
                self.assertEqual(self.wd.url(), start)
                self.assertTrue(self.wd.run("return window.pageReady === true"))

    # ---- assets ----

    def test_asset_resolution_and_types(self):
        cases = [
            ("/", "text/html", "Host test window"),
            ("", "text/html", "Host test window"),
            ("/some/route", "text/html", "Host test window"),
            ("/Icon.svg", "text/html", "Host test window"),
            ("/app.js", "text/javascript", "hostApi"),
            ("/host.js", "text/javascript", "export"),
            ("/style.css", "text/css", "font-family"),
            ("/icon.svg", "image/svg+xml", "<svg"),
            ("/icon.svg/", "image/svg+xml", "<svg"),
            ("/ic%6Fn.svg", "image/svg+xml", "<svg"),
            ("/font.ttf", "font/ttf", "stand-in"),
            ("/dir", "text/html", "dir index"),
        ]
        got = self.wd.run_async("""
          Promise.all(arguments[0].map((p) => fetch(p).then(async (r) =>
              [p, r.headers.get('content-type'), await r.text()]))).then(done, (e) => done(String(e)));
        """, [c[0] for c in cases])
        self.assertIsInstance(got, list, got)
        for (path, mime, snippet), (_, got_mime, body) in zip(cases, got):
            with self.subTest(path=path):
                self.assertEqual(got_mime, mime)
                self.assertIn(snippet, body)

    def test_csp_header_blocks_inline_script(self):
        # The page's own inline script is admitted by the hash the build computed;
        # a script the page writes later is not.
        self.assertTrue(self.wd.run("return window.inlineScriptRan === true"))
        self.assertIsNone(self.wd.run("""
          const s = document.createElement('script');
          s.textContent = 'window.injectedRan = true';
          document.head.appendChild(s);
          return window.injectedRan === undefined ? null : true;
        """))
        csp = self.wd.run_async("fetch('/index.html').then((r) => done(r.headers.get('content-security-policy')))")
        self.assertTrue(csp.startswith("default-src 'self' org.korvo.host-testapp:; style-src 'self' 'unsafe-inline'; "
                                       "script-src 'self' org.korvo.host-testapp: 'sha256-"), csp)
        js = self.wd.run_async("fetch('/app.js').then((r) => done(r.headers.get('content-security-policy')))")
        self.assertIsNone(js)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--driver", required=True)
    parser.add_argument("--screenshots", required=True)
    global OPTS
    OPTS, rest = parser.parse_known_args()
    OPTS.app = os.path.abspath(OPTS.app)
    if not os.environ.get("DISPLAY") and shutil.which("xvfb-run") and not os.environ.get("HOST_E2E_XVFB"):
        os.environ["HOST_E2E_XVFB"] = "1"
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", sys.executable] + sys.argv)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
