#!/usr/bin/env python3
"""Page benchmark of stowline's tabs with a large installation: the real program
under Xvfb, driven through WebKitWebDriver with selenium, against the demo service holding
2,000 installed packages and 500 extension packages (bench_ui_stowline_service).

    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench.py --app PATH --service PATH \
        [--driver PATH] [--runs N] [--no-demo]

Reports the median of N runs (9 by default), in milliseconds, measured in the page:
  - ipc: the command's round trip alone (the data's arrival);
  - installed tab: from the click on the tab (its data already held) to the first
    frame painted after the tree is there;
  - category expand: from the click on a category of 200 packages to the first frame
    painted with its rows;
  - extension packages: from the click on the Packages sub-tab to the first frame
    painted with the tree, and that less the command's round trip;
  - extension expand: a category of four packages opened;
a whole-window repaint with no change of the page's elements, for reference (under
Xvfb the engine paints in software, and that frame dominates the figures above);
and the memory: the summed PSS of the program and the processes below it (WebKit's
web and network processes) after 2 s idle, with every tab loaded.
Then the same steps once more against the demo data alone (the service's --demo), whose
memory is the reference: the ratio of the two is printed last (--no-demo skips it).
Rows are counted as painted once the first of them is there: a list that draws only
the rows in view holds fewer than the category or the tree has.
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# Clicks the element of arguments[0] whose text is arguments[1] (the first such
# element when that is null) and resolves with the time to the second animation frame
# after the page holds arguments[3] elements of arguments[2] (at least one for -1),
# beside the time until those elements were there (the page's own work).
PAINT = """
const [sel, text, readySel, count] = arguments;
const el = [...document.querySelectorAll(sel)].find((e) => text === null || e.textContent.trim() === text);
const ready = () => {
  const n = document.querySelectorAll(readySel).length;
  return count === -1 ? n > 0 : n === count;
};
const started = performance.now();
el.click();
let script = null;
(function poll() {
  if (ready()) {
    if (script === null) script = performance.now() - started;
    requestAnimationFrame(() => requestAnimationFrame(() => done([script, performance.now() - started])));
  } else {
    requestAnimationFrame(poll);
  }
})();
"""

# The same wait after repainting the whole window with no change of the page's
# elements: what one frame of the engine costs on this display.
REPAINT = """
const root = document.querySelector('.App');
root.style.filter = root.style.filter ? '' : 'brightness(0.99)';
const started = performance.now();
requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - started)));
"""

IPC = """
const started = performance.now();
window.__HOST_INTERNALS__.invoke(arguments[0], {}).then(
    (v) => done(performance.now() - started), (e) => done(-1));
"""

CLICK = "[...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]).click()"


def program_pid(app):
    app = os.path.realpath(app)
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                if os.path.realpath(f"/proc/{name}/exe") == app:
                    return int(name)
            except OSError:
                pass
    return None


def session_results(opts, service, runs):
    """The figures of one program run against `service` (its command line)."""
    sys.path.insert(0, os.path.join(ROOT, "tools", "e2e"))
    import session

    s = session.Session(opts.app, lambda launcher, env: session.selenium_driver(opts.driver, launcher, env),
                        service=service, prefix="stowline-bench-")
    wd = s.driver
    try:
        session.wait_for(wd, "return document.querySelectorAll('.tree-text').length > 0", 30)
        paint = lambda sel, text, ready, count: session.run_async(wd, PAINT, sel, text, ready, count)
        click = lambda sel, text: wd.execute_script(CLICK, sel, text)
        results = {}

        def measure(name, one):
            values = [one() for _ in range(runs)]
            if isinstance(values[0], list):
                results[name + " (DOM ready)"] = statistics.median(v[0] for v in values)
                values = [v[1] for v in values]
            results[name] = statistics.median(values)

        measure("whole-window repaint (engine frame, for reference)", lambda: session.run_async(wd, REPAINT))
        measure("ipc get_installed_packages", lambda: session.run_async(wd, IPC, "get_installed_packages"))

        def installed_tab():
            click(".tab-item", "Advanced SDK Installation")
            return paint(".tab-item", "Installed Packages", ".tree-text", -1)
        measure("installed tab: first paint", installed_tab)

        def expand():
            click(".tab-item", "Advanced SDK Installation")
            click(".tab-item", "Installed Packages")
            return paint(".tree-item-header", None, ".sub-tree-item", -1)
        measure("installed tab: category expand (200 rows)", expand)

        click(".tab-item", "Extension SDK")
        session.wait_for(wd, "return !!document.querySelector('.extension-sdk-tabs')", 10)
        measure("ipc get_extension_sdk_packages", lambda: session.run_async(wd, IPC, "get_extension_sdk_packages"))

        def packages():
            click(".tab-button", "Repositories")
            return paint(".tab-button", "Packages", ".ext-tree-item", -1)
        measure("extension packages: click to first paint", packages)
        results["extension packages: first paint after the data"] = (
            results["extension packages: click to first paint"] - results["ipc get_extension_sdk_packages"])
        measure("extension packages: category expand", lambda: _toggle(paint))

        time.sleep(2)
        pid = program_pid(opts.app)
        results[MEMORY] = session.process_tree_pss_kib(pid) / 1024 if pid else -1
        return results
    finally:
        s.close(session.quit_selenium)


MEMORY = "memory (MiB PSS, program and its WebKit processes)"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--service", required=True)
    parser.add_argument("--driver", default="/usr/bin/WebKitWebDriver")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--no-demo", action="store_true", help="skip the run against the demo data")
    opts = parser.parse_args()
    service = os.path.abspath(opts.service)
    results = session_results(opts, [service], opts.runs)
    for name, value in results.items():
        print(f"{name:55s} {value:8.1f}")
    if not opts.no_demo:
        demo = session_results(opts, [service, "--demo"], opts.runs)[MEMORY]
        print(f"{'memory with the demo data (MiB PSS)':55s} {demo:8.1f}")
        print(f"{'memory ratio to the demo data':55s} {results[MEMORY] / demo:8.2f}")


def _toggle(paint):
    # Open the first category and close it again; the opening is timed.
    took = paint(".ext-tree-item-chevron", None, ".ext-tree-children", -1)
    paint(".ext-tree-item-chevron", None, ".ext-tree-children", 0)
    return took


if __name__ == "__main__":
    main()
