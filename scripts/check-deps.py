#!/usr/bin/env python3
"""Checks that everything a configured build found on this machine comes from the
Debian packages that scripts/apt-packages.txt installs.

    check-deps.py BUILD_DIR [BUILD_DIR ...]

Every path under /usr named in a build's CMakeCache.txt (package configs, include
folders, libraries, programs) and every pkg-config file the build asked for must
belong to a listed package or to one of the packages a listed one depends on. A
gap means a fresh machine would fail where this one passed: the check names the
package that owns the file, so it can be added to the list.
"""

import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIST = os.path.join(ROOT, "scripts", "apt-packages.txt")


def listed_packages():
    with open(LIST, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip() and not line.lstrip().startswith("#")]


def allowed_packages(listed):
    """The listed packages and everything they pull in, as installed here."""
    out = subprocess.run(
        ["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests",
         "--no-conflicts", "--no-breaks", "--no-replaces", "--no-enhances", *listed],
        capture_output=True, text=True, check=False).stdout
    # Essential packages are on every Debian machine and are named as nobody's dependency.
    essential = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Essential}\n"],
                               capture_output=True, text=True, check=False).stdout
    allowed = set(listed) | {line.split()[0] for line in essential.splitlines() if line.endswith(" yes")}
    for line in out.splitlines():
        name = line.strip()
        if ":" in name:  # "Depends: pkg", "PreDepends: pkg", "|Depends: pkg"
            name = name.split(":", 1)[1].strip()
        name = name.strip("<>")
        if name:
            allowed.add(name.split(":")[0])  # drop an architecture qualifier
    return allowed


def cache_paths(build_dir):
    """Paths under /usr that the build's cache names, and the pkg-config modules it used."""
    paths, modules = set(), set()
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"^([^#/][^:=]*):[A-Z]+=(.*)$", line.rstrip("\n"))
            if not m:
                continue
            key, value = m.groups()
            if key == "CMAKE_INSTALL_PREFIX":  # where an install would go, not something found
                continue
            if key.endswith("_MODULE_NAME") and value:
                modules.add(value)
            for item in value.split(";"):
                item = item.strip()
                if item.startswith("/usr/") and os.path.exists(item):
                    paths.add(os.path.normpath(item))
    return paths, modules


def pc_files(modules):
    found = set()
    for mod in sorted(modules):
        out = subprocess.run(["pkg-config", "--path", mod], capture_output=True, text=True, check=False)
        for p in out.stdout.split():
            found.add(os.path.normpath(p))
    return found


def owners(paths):
    """Maps each path to the packages dpkg says own it (empty when none)."""
    result = {p: set() for p in paths}
    candidates = {}
    for p in paths:
        # Merged /usr: dpkg may know the file under /lib, or only its link target.
        forms = [p, p[len("/usr"):] if p.startswith("/usr/") else p, os.path.realpath(p)]
        for form in forms:
            candidates.setdefault(form, set()).add(p)
    out = subprocess.run(["dpkg-query", "-S", *sorted(candidates)], capture_output=True, text=True,
                         check=False).stdout
    for line in out.splitlines():
        if ": " not in line or line.startswith("diversion"):
            continue
        pkgs, path = line.rsplit(": ", 1)
        for original in candidates.get(path, ()):
            for pkg in pkgs.split(", "):
                result[original].add(pkg.split(":")[0])
    return result


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    paths, modules = set(), set()
    for build_dir in argv[1:]:
        p, m = cache_paths(build_dir)
        paths |= p
        modules |= m
    paths |= pc_files(modules)
    allowed = allowed_packages(listed_packages())
    gaps = {}
    for path, pkgs in sorted(owners(paths).items()):
        if not pkgs:
            gaps.setdefault("(no package)", []).append(path)
        elif not pkgs & allowed:
            gaps.setdefault(", ".join(sorted(pkgs)), []).append(path)
    if gaps:
        print("The build uses files from packages that scripts/apt-packages.txt does not install:",
              file=sys.stderr)
        for pkg, files in sorted(gaps.items()):
            print(f"  {pkg}: {files[0]}" + (f" (and {len(files) - 1} more)" if len(files) > 1 else ""),
                  file=sys.stderr)
        return 1
    print(f"dependencies: {len(paths)} files found by the build, all from listed packages")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
