#!/usr/bin/env python3
"""End-to-end tests of the desktop host, driving host_testapp's real windows
through WebKitWebDriver with selenium (tools/e2e/session.py).

    e2e_test.py --app PATH --driver PATH --screenshots DIR [unittest args]

Runs under Xvfb, with no window manager (re-executes itself under xvfb-run when there
is no display). Screenshots of the windows are written to DIR.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import session

OPTS = session.options("app", "driver", "screenshots")


def read(path):
    with open(path) as f:
        return f.read()


INVOKE = """
hostApi.core.invoke(arguments[0], arguments[1]).then(
  (v) => done({ ok: v }), (e) => done({ err: e, type: typeof e }));
"""


class HostE2E(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp, cls.env = session.profile_folder("host-e2e-")
        cls.wd = session.selenium_driver(OPTS.driver, OPTS.app, cls.env)
        assert session.wait_for(cls.wd, "return window.pageReady === true", 20), "main page did not load"
        cls.main = cls.wd.window_handles[0]
        os.makedirs(OPTS.screenshots, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        session.quit_selenium(cls.wd)
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.wd.switch_to.window(self.main)

    def invoke(self, cmd, args=None):
        return session.run_async(self.wd, INVOKE, cmd, {} if args is None else args)

    def open_window(self, label, options):
        """Window `label`, created by the page at run time with `options`; its handle,
        with the driver on it once its page is ready."""
        before = set(self.wd.window_handles)
        res = session.run_async(self.wd, """
          const w = new hostApi.webviewWindow.WebviewWindow(arguments[0], arguments[1]);
          w.once('host://created', () => done('created'));
          w.once('host://error', (e) => done('error: ' + e.payload));
        """, label, options)
        self.assertEqual(res, "created")
        handle = session.new_window(self.wd, before)
        self.wd.switch_to.window(handle)
        self.assertTrue(session.wait_for(self.wd, "return window.pageReady === true"))
        self.assertEqual(self.wd.execute_script("return hostApi.window.getCurrentWindow().label"), label)
        return handle

    def wait_held(self, count):
        """Waits, on the current window, until `count` calls are held by "hold"."""
        self.assertTrue(session.wait_for(self.wd, f"""
          if (window.heldCount === {count}) return true;
          hostApi.core.invoke('held', {{}}).then((n) => {{ window.heldCount = n; }});
          return false;
        """))
        self.wd.execute_script("window.heldCount = undefined;")

    def open_second(self):
        """Window "second", created by the page at run time; returns its handle."""
        if getattr(type(self), "second", None):
            return type(self).second
        handle = self.open_window("second", {"url": "index.html", "title": "Second", "width": 500, "height": 400})
        session.screenshot(self.wd, os.path.join(OPTS.screenshots, "second-window.png"))
        self.wd.switch_to.window(self.main)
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
            # A handler's exception is the call's rejection with the command's fixed text,
            # never its own text and never the end of the program.
            ("throw", {"why": "boom"}, {"err": "Command throw failed", "type": "string"}),
            ("plugin:testapp|throw", {"why": "bang"}, {"err": "Command plugin:testapp|throw failed", "type": "string"}),
            ("echo", {"after": "throws"}, {"ok": {"after": "throws"}}),
        ]
        for cmd, args, expected in cases:
            with self.subTest(cmd=cmd, args=args):
                self.assertEqual(self.invoke(cmd, args), expected)

    def test_text_written_by_the_program_keeps_its_key_order(self):
        res = session.run_async(self.wd, """
          hostApi.core.invoke('raw', { text: '{"b":1,"a":2}' }).then((v) => done(Object.keys(v)), (e) => done('err ' + e));
        """)
        self.assertEqual(res, ["b", "a"])
        res = session.run_async(self.wd, """
          hostApi.event.once('raw-order', (e) => done(Object.keys(e.payload))).then(
            () => hostApi.core.invoke('raw', { text: '{"d":1,"c":2}', event: 'raw-order' }));
        """)
        self.assertEqual(res, ["d", "c"])
        self.assertEqual(self.invoke("raw", {"text": '1,"e":"x"'}),
                         {"err": "Command raw answered with invalid JSON", "type": "string"})
        self.assertEqual(self.invoke("raw", {"text": '1],["raw-order",[1],2', "event": "raw-order"}),
                         {"err": "the payload of event `raw-order` is not JSON", "type": "string"})

    def test_bytes_payload(self):
        res = session.run_async(self.wd, """
          hostApi.core.invoke('bytes_length', new Uint8Array([1, 2, 3, 250])).then(done, (e) => done('err ' + e));
        """)
        self.assertEqual(res, 4)
        res = session.run_async(self.wd, """
          hostApi.core.invoke('fail', new Uint8Array([1])).then(done, (e) => done(e));
        """)
        self.assertEqual(res, "invalid args `why` for command `fail`: command fail expected a value for key why "
                              "but the IPC call used a bytes payload")

    def test_deep_message_is_refused_and_the_program_keeps_answering(self):
        refused = "IPC message refused: nested deeper than 128 levels"
        # Posted straight to the message channel, as any page script can.
        got = session.run_async(self.wd, """
          const text = '{"c":"echo","a":' + '['.repeat(100000) + ']'.repeat(100000) + '}';
          const started = performance.now();
          window.webkit.messageHandlers.__host_ipc.postMessage(text).then(
            (r) => done({ reply: JSON.parse(r), ms: performance.now() - started }), (e) => done({ err: String(e) }));
        """)
        self.assertEqual(got.get("reply"), {"ok": False, "e": refused}, got)
        print(f"\n100,000-level message answered in {got['ms']:.1f} ms", file=sys.stderr)
        # Through the page API, with the page's token (the page's own serialiser
        # stops far short of 100,000 levels).
        got = session.run_async(self.wd, """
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

    def test_a_message_the_host_cannot_read_is_refused_and_the_next_call_is_answered(self):
        # The page's serialiser writes a lone UTF-16 surrogate as an escape, which the
        # host's reader refuses: the call is rejected with the host's text at once.
        lone = "IPC message refused: a string in it holds half of a surrogate pair, which is not text"
        for where, args in (("value", "{ s: '\\ud800' }"), ("key", "{ ['k\\udc00']: 1 }")):
            with self.subTest(where=where):
                got = session.run_async(self.wd, f"""
                  hostApi.core.invoke('echo', {args}).then((v) => done({{ ok: v }}), (e) => done({{ err: e }}));
                """)
                self.assertEqual(got, {"err": lone})
                self.assertEqual(self.invoke("echo", {"after": where}), {"ok": {"after": where}})
        # Posted straight to the channel: a text that is no JSON object is refused, and
        # one that is not of the page's bridge (no token) still gets nothing.
        for text, reply in (("not json", {"ok": False, "e": "IPC message refused: not JSON text"}),
                            ("[1]", {"ok": False, "e": "IPC message refused: not a JSON object"}),
                            ('{"c":"record","i":1}', "undefined")):
            with self.subTest(text=text):
                got = session.run_async(self.wd, """
                  window.webkit.messageHandlers.__host_ipc.postMessage(arguments[0]).then(
                    (r) => done(r === undefined ? 'undefined' : JSON.parse(r)), (e) => done('error: ' + e));
                """, text)
                self.assertEqual(got, reply)

    def test_prototype_hooks_never_see_the_token(self):
        seen = session.run_async(self.wd, """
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
        self.assertEqual(self.wd.execute_script("""
          try { window.__HOST_INTERNALS__ = null; } catch (e) {}
          try { window.__HOST_INTERNALS__.invoke = null; } catch (e) {}
          return typeof window.__HOST_INTERNALS__.invoke;
        """), "function")

    def test_calls_pending_when_their_window_goes_end_with_it(self):
        # A call of window "holder" waits for its answer while the window is
        # destroyed; the answer comes afterwards, from a worker thread, and must
        # not reach the engine of the page that is gone.
        holder = self.open_window("holder", {"url": "index.html", "title": "Holder"})
        self.wd.execute_script("for (let i = 0; i < 3; i++) hostApi.core.invoke('hold', {});")
        self.wd.switch_to.window(self.main)
        self.wait_held(3)
        session.run_async(self.wd, "collect('host://destroyed', { target: { kind: 'Window', label: 'holder' } })"
                          ".then(() => done(true))")
        self.assertEqual(self.invoke("close_window", {"label": "holder"}), {"ok": None})
        self.assertTrue(session.wait_for(self.wd, "return window.received['host://destroyed'].length === 1"))
        self.assertEqual(self.invoke("release"), {"ok": 3})
        self.assertEqual(self.invoke("echo", {"after": "release"}), {"ok": {"after": "release"}})
        self.assertNotIn(holder, self.wd.window_handles)

    def test_the_hosts_close_and_the_pages_own_meet(self):
        # Window "closer" is asked to close by the host and by its own page in one turn
        # of its script, in either order, while calls of its page wait for their answer
        # and events stream to it from a worker. It goes; the program goes on. That the
        # two asks make one request at a time, and none once the window has gone, is
        # host_test's CloseRequests: here a second request reaching the window would be
        # a use of freed memory, which the calls after each round would not outlive.
        closes = {"host first": "hostApi.window.getCurrentWindow().close(); window.close();",
                  "page first": "window.close(); hostApi.window.getCurrentWindow().close();"}
        session.run_async(self.wd, "collect('host://destroyed', { target: { kind: 'Window', label: 'closer' } })"
                          ".then(() => done(true))")
        for gone, (order, both) in enumerate(closes.items(), start=1):
            with self.subTest(order):
                closer = self.open_window("closer", {"url": "index.html", "title": "Closer"})
                session.run_async(self.wd, "collect('tick').then(() => done(true))")
                self.wd.execute_script("for (let i = 0; i < 3; i++) hostApi.core.invoke('hold', {});")
                self.wd.switch_to.window(self.main)
                self.wait_held(3)
                self.assertEqual(self.invoke("emit_ticks", {"event": "tick", "count": 20000, "to": "closer"}),
                                 {"ok": None})
                self.wd.switch_to.window(closer)
                self.wd.execute_script(f"setTimeout(() => {{ {both} }}, 0);")
                self.wd.switch_to.window(self.main)
                destroyed = f"return window.received['host://destroyed'].length === {gone}"
                self.assertTrue(session.wait_for(self.wd, destroyed))
                self.assertEqual(self.invoke("release"), {"ok": 3})
                self.assertEqual(self.invoke("echo", {"after": order}), {"ok": {"after": order}})
                self.assertNotIn(closer, self.wd.window_handles)

    def test_a_page_gets_none_of_the_answers_of_the_page_before_it(self):
        # An answer to a call of the page a window showed before must not settle a call
        # of the page it shows now, which may have the same number.
        reloader = self.open_window("reloader", {"url": "index.html", "title": "Reloader"})
        calls = "window.got = []; hostApi.core.invoke('hold', { page: arguments[0] }).then((v) => got.push(v));"
        self.wd.execute_script(calls, "first")
        self.wd.switch_to.window(self.main)
        self.wait_held(1)
        self.wd.switch_to.window(reloader)
        self.wd.execute_script("location.reload();")
        self.assertTrue(session.wait_for(self.wd, "return window.pageReady === true && window.got === undefined"))
        self.wd.execute_script(calls, "second")
        self.wd.switch_to.window(self.main)
        self.wait_held(2)
        self.assertEqual(self.invoke("release"), {"ok": 2})
        self.wd.switch_to.window(reloader)
        self.assertTrue(session.wait_for(self.wd, "return window.got.length === 1"))
        self.assertEqual(self.wd.execute_script("return window.got"), [{"page": "second"}])
        self.wd.close()

    def test_answers_that_come_long_after_their_call_arrive(self):
        # The engine lets go of the script context it reads a page's messages in once it
        # has not used it for a while. Calls held past that are answered all the same,
        # round after round, and the program goes on.
        for round_ in range(2):
            with self.subTest(round=round_):
                self.wd.execute_script("""
                  window.late = [];
                  for (let i = 0; i < 3; i++)
                    hostApi.core.invoke('hold', {}).then((v) => late.push(v), (e) => late.push('error: ' + e));
                """)
                time.sleep(session.ENGINE_RELEASES_CONTEXT_AFTER + 1)
                self.wait_held(3)
                self.assertEqual(self.invoke("release"), {"ok": 3})
                self.assertTrue(session.wait_for(self.wd, "return window.late.length === 3"))
                self.assertEqual(self.wd.execute_script("return window.late"), ["released"] * 3)
        self.assertEqual(self.invoke("echo", {"after": "late answers"}), {"ok": {"after": "late answers"}})

    # ---- events ----

    def test_worker_events_reach_two_windows_in_order(self):
        second = self.open_second()
        count = 2000
        for h in (self.main, second):
            self.wd.switch_to.window(h)
            session.run_async(self.wd, "collect('tick').then(() => done(true))")
        self.wd.switch_to.window(self.main)
        self.assertEqual(self.invoke("emit_ticks", {"event": "tick", "count": count}), {"ok": None})
        for h in (self.main, second):
            self.wd.switch_to.window(h)
            self.assertTrue(session.wait_for(self.wd, f"return window.received.tick.length >= {count}"))
            self.assertEqual(self.wd.execute_script("return window.received.tick"), list(range(count)))

    def test_emit_to_reaches_only_that_label(self):
        second = self.open_second()
        for h in (self.main, second):
            self.wd.switch_to.window(h)
            session.run_async(self.wd, "collect('aimed').then(() => done(true))")
        # A listener in main aimed at "second" hears events sent to "second".
        self.wd.switch_to.window(self.main)
        session.run_async(self.wd, """
          window.aimed = [];
          hostApi.event.listen('aimed', (e) => window.aimed.push(e.payload),
                               { target: { kind: 'Window', label: 'second' } }).then(() => done(true));
        """)
        self.assertEqual(self.invoke("emit_ticks", {"event": "aimed", "count": 3, "to": "second"}), {"ok": None})
        self.wd.switch_to.window(second)
        self.assertTrue(session.wait_for(self.wd, "return window.received.aimed.length === 3"))
        self.wd.switch_to.window(self.main)
        self.assertTrue(session.wait_for(self.wd, "return window.aimed.length === 3"))
        time.sleep(0.3)
        self.assertEqual(self.wd.execute_script("return window.received.aimed"), [])

    def test_an_event_batch_of_the_page_before_reaches_no_listener_of_the_new_page(self):
        # A batch handed to a page just as the window's next page came would run in that
        # page. When exactly it runs cannot be arranged from outside, so the batch is
        # handed to the new page here: it names the first page's listener, and no
        # listener of the new page, though both registered in the same order, hears it.
        self.open_window("relistener", {"url": "index.html", "title": "Relistener"})
        listen = """
          window.heard = [];
          hostApi.event.listen('batch', (e) => heard.push(e))
            .then(() => hostApi.event.emit('batch', 'own'))
            .then(() => done(true), (e) => done('error: ' + e));
        """

        def own_listener():
            """The id of the page's listener of 'batch', once it has heard the page's own event."""
            self.assertTrue(session.run_async(self.wd, listen))
            self.assertTrue(session.wait_for(self.wd, "return window.heard.length === 1"))
            return self.wd.execute_script("return window.heard[0].id")

        before = own_listener()
        self.wd.execute_script("location.reload();")
        self.assertTrue(session.wait_for(self.wd, "return window.pageReady === true && !window.heard"))
        now = own_listener()
        self.wd.execute_script("window.__HOST_INTERNALS__.__deliver(arguments[0]);",
                               json.dumps([["batch", [before], "the page before's"]]))
        self.assertEqual(self.wd.execute_script("return window.heard.map((e) => e.payload)"), ["own"], [before, now])
        self.wd.close()

    def test_page_emit_and_once(self):
        res = session.run_async(self.wd, """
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
        res = session.run_async(self.wd, """
          const w = new hostApi.webviewWindow.WebviewWindow('second', { url: 'index.html' });
          w.once('host://error', (e) => done(e.payload));
          w.once('host://created', () => done('created twice'));
        """)
        self.assertEqual(res, "a window with label `second` already exists")

    def test_close_request_can_be_prevented(self):
        session.run_async(self.wd, "collect('host://close-requested', { target: { kind: 'Window', label: 'main' } })"
                          ".then(() => done(true))")
        self.assertEqual(self.invoke("keep_main_open", {"on": True}), {"ok": None})
        try:
            self.assertEqual(self.invoke("close_window", {"label": "main"}), {"ok": None})
            self.assertTrue(session.wait_for(self.wd, "return window.received['host://close-requested'].length === 1"))
            self.assertTrue(self.invoke("window_info", {"label": "main"})["ok"]["visible"])
        finally:
            self.invoke("keep_main_open", {"on": False})

    def test_owned_frameless_window(self):
        res = session.run_async(self.wd, """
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
        res = session.run_async(self.wd, """
          const w = new hostApi.webviewWindow.WebviewWindow('orphan', { parent: 'nobody' });
          w.once('host://error', (e) => done(e.payload));
        """)
        self.assertEqual(res, "parent window `nobody` not found")

    def test_main_window_from_settings(self):
        info = self.invoke("window_info", {"label": "main"})["ok"]
        self.assertEqual((info["title"], info["width"], info["height"]), ("Host test", 800, 600))
        session.screenshot(self.wd, os.path.join(OPTS.screenshots, "main-window.png"))

    # ---- single instance ----

    def test_second_launch_is_forwarded(self):
        session.run_async(self.wd, "collect('second-instance').then(() => done(true))")
        cwd = tempfile.mkdtemp(dir=self.tmp)
        started = time.time()
        proc = subprocess.run([OPTS.app, "--hello", "world"], env=self.env, cwd=cwd, timeout=30,
                              capture_output=True)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertLess(time.time() - started, 10)
        self.assertTrue(session.wait_for(self.wd, "return window.received['second-instance'].length === 1"))
        got = self.wd.execute_script("return window.received['second-instance'][0]")
        self.assertEqual(got["args"][1:], ["--hello", "world"])
        self.assertEqual(os.path.realpath(got["cwd"]), os.path.realpath(cwd))
        self.assertEqual(len(self.wd.window_handles), len(set(self.wd.window_handles)))

    def test_zz_last_window_closed_ends_the_process(self):
        # Runs last: closes every window; "owned" goes with its owner "main".
        self.open_second()
        (app_pid,) = [int(p) for p in read(f"/proc/{self.wd.korvo_service.process.pid}/task/{self.wd.korvo_service.process.pid}/children").split()]
        for h in (type(self).second, self.main):
            self.wd.switch_to.window(h)
            self.wd.close()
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
        report = session.run_async(self.wd, """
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
        start = self.wd.current_url
        for target in ("http://127.0.0.1:9/", "file:///etc/hostname", "data:text/html,hi"):
            with self.subTest(target=target):
                self.wd.execute_script("location.href = arguments[0]", target)
                time.sleep(0.5)
                self.assertEqual(self.wd.current_url, start)
                self.assertTrue(self.wd.execute_script("return window.pageReady === true"))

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
        got = session.run_async(self.wd, """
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
        self.assertTrue(self.wd.execute_script("return window.inlineScriptRan === true"))
        self.assertIsNone(self.wd.execute_script("""
          const s = document.createElement('script');
          s.textContent = 'window.injectedRan = true';
          document.head.appendChild(s);
          return window.injectedRan === undefined ? null : true;
        """))
        csp = session.run_async(self.wd, "fetch('/index.html').then((r) => done(r.headers.get('content-security-policy')))")
        self.assertTrue(csp.startswith("default-src 'self' org.korvo.host-testapp:; style-src 'self' 'unsafe-inline'; "
                                       "script-src 'self' org.korvo.host-testapp: 'sha256-"), csp)
        js = session.run_async(self.wd, "fetch('/app.js').then((r) => done(r.headers.get('content-security-policy')))")
        self.assertIsNone(js)


if __name__ == "__main__":
    session.main(window_manager=False)
