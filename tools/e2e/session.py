"""What every end-to-end test script of this tree stands on: its command line and
display (options(), main()), selenium's WebDriver on a desktop program of this tree
(selenium_driver()), and one such program in a profile folder of its own, optionally
beside a simulated SDK service that the test drives line by line (Session).

    import session
    OPTS = session.options("app", "service", "driver")  # --app PATH --service PATH --driver PATH
    s = session.Session(OPTS.app, lambda launcher, env: session.selenium_driver(OPTS.driver, launcher, env),
                        service=[OPTS.service, "--demo"])
    s.driver ...        # what the function given returned: here selenium's WebDriver
    s.tell("clients")   # a line to the service; its one-line answer where it gives one
    s.close(session.quit_selenium)
    ...
    if __name__ == "__main__":
        session.main()  # the script's unittest cases, under Xvfb when there is no display

The scripts find this module on PYTHONPATH (korvo_e2e_test() in cmake/korvo.cmake sets
it) and run with the system's Python, which holds Debian's python3-selenium.

HOME points at the session's folder for the program, and nss_wrapper makes the password
database name it as the home directory too, so the real home directory is never read.
The program's standard output and error go to files (output()), and its exit code to a
third one (exit_code()) once it has ended. The function given (make_driver) starts the
program through the launcher script it is given, with the environment it is given;
selenium_driver does so through WebKitWebDriver, and wait_until waits on its windows.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

# Service lines that are answered with one number.
_COUNTING = ("clients", "upgrades", "closes", "pongs")


def profile_folder(prefix, xdg=("data", "cache")):
    """A temporary folder for a program's profile, and an environment whose HOME, private
    XDG_RUNTIME_DIR (run/) and XDG_<NAME>_HOME for each name in `xdg` (<name>/) are
    in it."""
    tmp = tempfile.mkdtemp(prefix=prefix)
    runtime = os.path.join(tmp, "run")
    os.mkdir(runtime, 0o700)
    homes = {f"XDG_{name.upper()}_HOME": os.path.join(tmp, name) for name in xdg}
    return tmp, dict(os.environ, HOME=tmp, XDG_RUNTIME_DIR=runtime, **homes)


class Session:
    def __init__(self, app, make_driver, service=None, prefix="korvo-e2e-", keep_exit_code=False, prepare=None):
        """`prepare(session)`, when given, runs once the service is up and before the
        program starts: to give the service the data a test needs (post())."""
        self.app = os.path.abspath(app)
        self.tmp, self.env = profile_folder(prefix, ("config", "data", "cache"))
        # Tests share one X display: an accessibility bus another test left announced
        # there must not reach this program.
        self.env["NO_AT_BRIDGE"] = "1"
        self.service = None
        self.port = None
        if service:
            self.service = subprocess.Popen(list(service) + ["--home", self.tmp], stdin=subprocess.PIPE,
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
        self.rc = os.path.join(self.tmp, "exit-code.txt")
        # The program as the driver starts it: nss_wrapper in front, its output kept, and
        # with keep_exit_code its exit code too (the launcher then waits for it and hands
        # on the signals that would end it).
        self.launcher = os.path.join(self.tmp, "launch.sh")
        program = (f"env LD_PRELOAD=libnss_wrapper.so NSS_WRAPPER_PASSWD='{passwd}' "
                   f"NSS_WRAPPER_GROUP='{group}' '{self.app}' \"$@\" >>'{self.out}' 2>>'{self.err}'")
        with open(self.launcher, "w") as f:
            if keep_exit_code:
                f.write("#!/bin/sh\n"
                        f"{program} &\n"
                        "child=$!\n"
                        "trap 'kill -TERM $child' TERM INT HUP\n"
                        "wait $child\n"
                        f"echo $? >'{self.rc}'\n")
            else:
                f.write(f"#!/bin/sh\nexec {program}\n")
        os.chmod(self.launcher, 0o755)
        # A second launch, with its own output.
        with open(os.path.join(self.tmp, "again.sh"), "w") as f:
            f.write(f"#!/bin/sh\nexec env LD_PRELOAD=libnss_wrapper.so NSS_WRAPPER_PASSWD='{passwd}' "
                    f"NSS_WRAPPER_GROUP='{group}' '{self.app}' \"$@\"\n")
        os.chmod(os.path.join(self.tmp, "again.sh"), 0o755)
        if prepare:
            prepare(self)
        self.driver = make_driver(self.launcher, self.env)

    def launch(self, *args, timeout=15):
        """Runs the program once more with `args` (a second launch); its exit code and
        what it wrote on standard output and error."""
        done = subprocess.run([self.launcher.replace("launch.sh", "again.sh"), *args], env=self.env,
                              timeout=timeout, capture_output=True, text=True)
        return done.returncode, done.stdout, done.stderr

    def invoke(self, cmd, args=None):
        return invoke(self.driver, cmd, args)

    def tell(self, line):
        """Sends one line to the service; returns its one-line answer where it gives one."""
        self.service.stdin.write(line + "\n")
        self.service.stdin.flush()
        if line in _COUNTING or line.startswith("requests "):
            return int(self.service.stdout.readline())
        if line.startswith("body "):
            return json.loads(self.service.stdout.readline())
        return None

    def post(self, path, body):
        """Sends the service a POST of the JSON `body` for `path` ("/api/v1/..."), as a
        program does (no page's origin); its JSON answer."""
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", method="POST",
                                         data=json.dumps(body).encode(), headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.load(answer)

    def requests(self, method, path):
        """How many `method` requests the service has had for `path` ("/api/v1/...")."""
        return self.tell(f"requests {method} {path}")

    def last_body(self, method, path):
        """The JSON body of the service's last `method` request for `path`; None when none came."""
        return self.tell(f"body {method} {path}")

    def wait_for_service(self, line, value, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.tell(line) == value:
                return True
            time.sleep(0.05)
        return False

    def output(self):
        with open(self.out) as o, open(self.err) as e:
            return o.read(), e.read()

    def exit_code(self, timeout=0):
        """The program's exit code once it has ended within `timeout` seconds, else None."""
        deadline = time.time() + timeout
        while True:
            try:
                with open(self.rc) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            except FileNotFoundError:
                pass
            if time.time() >= deadline:
                return None
            time.sleep(0.05)

    def close(self, quit_driver):
        try:
            quit_driver(self.driver)
        finally:
            if self.service:
                self.service.stdin.close()
                self.service.wait(10)
            shutil.rmtree(self.tmp, ignore_errors=True)


# Seconds after its last use that WebKit lets go of the script context it reads a
# page's messages in: a call answered later than that is answered "long after".
ENGINE_RELEASES_CONTEXT_AFTER = 10

# A window whose page has loaded, with the host's bridge in it.
PAGE_LOADED = "return document.readyState === 'complete' && !!window.__HOST_INTERNALS__"


def open_session(app, driver_path, service=None, prefix="korvo-e2e-", timeout=30):
    """A Session of `app` driven by selenium (selenium_driver), once its first window has
    loaded its page (PAGE_LOADED) within `timeout` seconds."""
    s = Session(app, lambda launcher, env: selenium_driver(driver_path, launcher, env), service=service,
                prefix=prefix)
    try:
        wait_until(s.driver, script_true(PAGE_LOADED), timeout, "window main did not load its page")
    except BaseException:
        s.close(quit_selenium)
        raise
    return s


def selenium_driver(driver_path, launcher, env, args=(), script_timeout=30):
    """A selenium WebDriver on the program's windows: WebKitWebDriver (at driver_path)
    started with `env`, which the program inherits, runs `launcher` with --automation
    and `args`. Selenium comes from the system's Python (Debian's python3-selenium).
    The driver's own log goes to the file KORVO_E2E_DRIVER_LOG names, if any."""
    from selenium import webdriver
    from selenium.webdriver.webkitgtk.options import Options
    from selenium.webdriver.webkitgtk.service import Service

    class ProgramOptions(Options):
        @property
        def default_capabilities(self):
            return {}  # no browser name: the program is no browser the driver knows by name

    options = ProgramOptions()
    options.binary_location = launcher
    options.add_argument("--automation")
    for arg in args:
        options.add_argument(arg)
    service = Service(executable_path=driver_path, env=env, log_path=os.environ.get("KORVO_E2E_DRIVER_LOG"))
    service.start()
    try:
        driver = webdriver.Remote(command_executor=service.service_url, options=options)
    except BaseException:
        service.stop()
        raise
    driver.korvo_service = service
    driver.set_script_timeout(script_timeout)
    return driver


def quit_selenium(driver):
    """Ends the session (and with it the program) and the driver."""
    try:
        driver.quit()
    except Exception:
        pass  # the program may have ended already
    driver.korvo_service.stop()


def press(driver, *keys):
    """Keys as a keyboard gives them to the focused element."""
    from selenium.webdriver.common.action_chains import ActionChains

    ActionChains(driver).send_keys(*keys).perform()


def shift_tab(driver):
    """Shift+Tab with Shift held across the key, as a user holds it (a modifier inside
    send_keys is lost)."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys

    ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()


def tab_from_top(driver, selector, limit=30):
    """Takes the focus off the page's controls, then presses Tab (at most `limit` times)
    until an element that matches the CSS `selector` has the focus. The caller checks
    where it ended."""
    from selenium.webdriver.common.keys import Keys

    driver.execute_script("document.activeElement?.blur()")
    for _ in range(limit):
        press(driver, Keys.TAB)
        if driver.execute_script("return !!document.activeElement?.matches(arguments[0])", selector):
            return


def wait_until(driver, condition, timeout, message="", poll=0.05):
    """Polls condition(driver) until it gives a true value, and returns that value; a
    script cut off by the page's (re)loading counts as not true yet. Fails the test
    with `message` (a string or a callable giving one) once `timeout` seconds pass."""
    from selenium.common.exceptions import NoSuchFrameException, TimeoutException
    from selenium.webdriver.support.wait import WebDriverWait
    try:
        return WebDriverWait(driver, timeout, poll, ignored_exceptions=(NoSuchFrameException,)).until(condition)
    except TimeoutException:
        raise AssertionError(message() if callable(message) else message or f"not so within {timeout} s") from None


def wait_for(driver, script, timeout=10):
    """Waits until `script` gives a true value on the current window; that value."""
    return wait_until(driver, script_true(script), timeout, f"never so within {timeout} s: {script}")


def run_async(driver, script, *args):
    """The value `script`, which ends by calling done(value), gives on the current window."""
    return driver.execute_async_script("const done = arguments[arguments.length - 1];\n" + script, *args)


_INVOKE = """
window.__HOST_INTERNALS__.invoke(arguments[0], arguments[1]).then(
  (v) => done({ ok: v }), (e) => done({ err: e, type: typeof e }));
"""


def invoke(driver, cmd, args=None):
    """Calls the program's command `cmd` from the current window: {"ok": its value} or
    {"err": its error, "type": the error's JavaScript type}."""
    return run_async(driver, _INVOKE, cmd, {} if args is None else args)


def new_window(driver, before, timeout=10):
    """The one window handle that has appeared since `before` (a list of handles)."""
    wait_until(driver, lambda d: set(d.window_handles) - set(before), timeout, "no new window opened")
    (handle,) = set(driver.window_handles) - set(before)
    return handle


def script_true(script, *args):
    """A wait condition: the value of `script` run on the current window."""
    return lambda driver: driver.execute_script(script, *args)


# Answers once no transition or finite animation is running and a frame has been drawn.
_SETTLED = """
const done = arguments[arguments.length - 1];
const moving = () => document.getAnimations().some((a) =>
    a.playState === 'running' && Number.isFinite(a.effect?.getComputedTiming().endTime));
const frame = () => requestAnimationFrame(() => requestAnimationFrame(() => (moving() ? frame() : done(true))));
frame();
"""


def close_current_window(driver):
    """Asks the page's window to close a moment after this script has answered. On a
    loaded machine the window may still go before the driver has read the answer;
    what counts is that it closes, which the caller waits for."""
    from selenium.common.exceptions import WebDriverException
    try:
        driver.execute_script("setTimeout(() => window.__HOST__.window.getCurrentWindow().close(), 100)")
    except WebDriverException as e:
        if "Could not parse script result" not in str(e):
            raise


# Keeps the page drawing frames until window.__e2eShot is false: a pixel in the
# top-left corner alternates between two alphas no eye tells apart (1 and 2 of 255).
# A loop still running from the picture before (its last frame not yet drawn) is
# kept rather than joined by a second one.
_FRAMES_ON = """
const running = window.__e2eShot !== undefined;
window.__e2eShot = true;
if (!running) {
  const marker = document.createElement('div');
  marker.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;background:#000;' +
      'pointer-events:none;z-index:2147483647;opacity:0.004';
  document.documentElement.append(marker);
  (function tick() {
    if (!window.__e2eShot) {
      delete window.__e2eShot;
      return marker.remove();
    }
    marker.style.opacity = marker.style.opacity === '0.004' ? '0.008' : '0.004';
    requestAnimationFrame(tick);
  })();
}
"""


def screenshot(driver, path):
    """Saves the current window at `path`. Without a GPU the windows paint without
    compositing, and there the driver answers a screenshot only once the page has
    drawn a frame after asking; so the page draws frames until the picture is taken."""
    driver.execute_script(_FRAMES_ON)
    try:
        driver.save_screenshot(path)
    finally:
        driver.execute_script("window.__e2eShot = false")


def settled_screenshot(driver, path):
    """Saves the current window at `path` once its transitions have ended and a frame
    is drawn."""
    driver.execute_async_script(_SETTLED)
    screenshot(driver, path)


def process_tree_pss_kib(root):
    """PSS of `root` and every process below it, in KiB."""
    children = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(ppid, []).append(int(pid))
        except (OSError, IndexError, ValueError):
            pass
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        todo.extend(children.get(pid, []))
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                total += sum(int(l.split()[1]) for l in f if l.startswith("Pss:"))
        except OSError:
            pass
    return total


_UNITTEST_ARGS = []


def options(*names):
    """The options --NAME of the test script (each one required, "_" for "-" in the
    name, as argparse has it), read from its command line; the rest of it goes to
    unittest in main(). Program paths (app, desktop_app, service) come back absolute."""
    parser = argparse.ArgumentParser()
    for name in names:
        parser.add_argument("--" + name.replace("_", "-"), required=True)
    opts, _UNITTEST_ARGS[:] = parser.parse_known_args()
    for name in ("app", "desktop_app", "service"):
        if getattr(opts, name, None):
            setattr(opts, name, os.path.realpath(getattr(opts, name)))
    return opts


def main(window_manager=True):
    """Runs the unittest cases of the script on a display: under xvfb-run when there is
    none (re-running the script), with a window manager when `window_manager` and one is
    installed (minimising, restoring, focusing, framing and size limits need one).
    Exits with the tests' outcome."""
    if not os.environ.get("DISPLAY") and shutil.which("xvfb-run") and not os.environ.get("KORVO_E2E_XVFB"):
        os.environ["KORVO_E2E_XVFB"] = "1"
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", sys.executable] + sys.argv)
    wm = None
    if window_manager and shutil.which("openbox"):
        wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
    try:
        program = unittest.main(module="__main__", argv=[sys.argv[0]] + _UNITTEST_ARGS, verbosity=2, exit=False)
    finally:
        if wm:
            wm.terminate()
            wm.wait(10)
    sys.exit(0 if program.result.wasSuccessful() else 1)
