"""One desktop program of this tree under end-to-end test, in a profile folder of its
own, optionally beside a simulated SDK service that the test drives line by line.

    from session import Session, run_under_display, selenium_driver, quit_selenium
    s = Session(app, lambda launcher, env: selenium_driver(driver_path, launcher, env),
                service=[service_program, "--demo"])
    s.driver ...        # what the function given returned: here selenium's WebDriver
    s.tell("clients")   # a line to the service; its one-line answer where it gives one
    s.close(quit_selenium)

HOME points at the session's folder for the program, and nss_wrapper makes the password
database name it as the home directory too, so the real home directory is never read.
The program's standard output and error go to files (output()), and its exit code to a
third one (exit_code()) once it has ended. The function given (make_driver) starts the
program through the launcher script it is given, with the environment it is given;
selenium_driver does so through WebKitWebDriver, and wait_until waits on its windows.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

# Service lines that are answered with one number.
_COUNTING = ("clients", "upgrades", "closes", "pongs")


class Session:
    def __init__(self, app, make_driver, service=None, prefix="korvo-e2e-", keep_exit_code=False):
        self.app = os.path.abspath(app)
        self.tmp = tempfile.mkdtemp(prefix=prefix)
        runtime = os.path.join(self.tmp, "run")
        os.mkdir(runtime, 0o700)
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
        self.env = dict(os.environ, HOME=self.tmp, XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                        XDG_DATA_HOME=os.path.join(self.tmp, "data"),
                        XDG_CACHE_HOME=os.path.join(self.tmp, "cache"),
                        # Tests share one X display: an accessibility bus another test left
                        # announced there must not reach this program.
                        NO_AT_BRIDGE="1")
        self.driver = make_driver(self.launcher, self.env)

    def launch(self, *args, timeout=15):
        """Runs the program once more with `args` (a second launch); its exit code and
        what it wrote on standard output and error."""
        done = subprocess.run([self.launcher.replace("launch.sh", "again.sh"), *args], env=self.env,
                              timeout=timeout, capture_output=True, text=True)
        return done.returncode, done.stdout, done.stderr

    def tell(self, line):
        """Sends one line to the service; returns its one-line answer where it gives one."""
        self.service.stdin.write(line + "\n")
        self.service.stdin.flush()
        if line in _COUNTING:
            return int(self.service.stdout.readline())
        return None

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


def selenium_driver(driver_path, launcher, env, args=(), script_timeout=30):
    """A selenium WebDriver on the program's windows: WebKitWebDriver (at driver_path)
    started with `env`, which the program inherits, runs `launcher` with --automation
    and `args`. Selenium comes from the system's Python (Debian's python3-selenium)."""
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
    service = Service(executable_path=driver_path, env=env)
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


def settled_screenshot(driver, path):
    """Saves the current window at `path` once its transitions have ended and a frame
    is drawn."""
    driver.execute_async_script(_SETTLED)
    driver.save_screenshot(path)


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


def run_under_display(flag, run):
    """Runs `run()` on a display: under xvfb-run when there is none (re-running this
    script, marked by the environment variable `flag`), with a window manager when one
    is installed (minimising, restoring and focusing need one). Returns run()'s value."""
    if not os.environ.get("DISPLAY") and shutil.which("xvfb-run") and not os.environ.get(flag):
        os.environ[flag] = "1"
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", sys.executable] + sys.argv)
    wm = None
    if shutil.which("openbox"):
        wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
    try:
        return run()
    finally:
        if wm:
            wm.terminate()
            wm.wait(10)
