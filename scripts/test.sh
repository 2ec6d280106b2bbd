#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: native tests under CTest
# (end-to-end ones under Xvfb), the same native unit tests built with ASan and
# UBSan, a bounded fuzzing run, and the web front ends' Vitest suites.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
fuzz_seconds=${KORVO_FUZZ_SECONDS:-60}

step() { printf '\n=== %s ===\n' "$*"; }

step "dependencies"
scripts/install-deps.sh

step "build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# What this machine happened to have must not hide a missing install step.
scripts/check-deps.py build
cmake --build build -j "$jobs"

step "native tests"
# End-to-end tests drive real windows on a shared display; on a loaded machine one that
# fails is run once more before it counts (its first output stays in the log).
xvfb-run -a -s "-screen 0 1600x1000x24" \
  ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300 -L unit
xvfb-run -a -s "-screen 0 1600x1000x24" \
  ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300 -LE unit --repeat until-pass:2

step "sanitizer build (ASan + UBSan)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVO_SANITIZE=ON \
  -DKORVO_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit --timeout 300

step "fuzzing (${fuzz_seconds}s in all)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVO_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
scripts/check-deps.py build-fuzz
mapfile -t fuzzers < <(sed '/^$/d' build-fuzz/fuzzers.txt)
if ((${#fuzzers[@]})); then
  cmake --build build-fuzz -j "$jobs" --target "${fuzzers[@]}"
  per=$(( fuzz_seconds / ${#fuzzers[@]} )); ((per > 0)) || per=1
  for f in "${fuzzers[@]}"; do
    corpus=$(mktemp -d)
    seeds=$(find "$root" -name node_modules -prune -o -name 'build*' -prune -o -type d -path "*/fuzz/corpus/$f" -print | head -n 1)
    echo "-- $f (${per}s)"
    ASAN_OPTIONS=detect_leaks=1 build-fuzz/$(find build-fuzz -name "$f" -type f -executable -printf '%P\n' | head -n 1) \
      -max_total_time="$per" -rss_limit_mb=2048 -print_final_stats=1 "$corpus" ${seeds:+"$seeds"} 2>&1 | tail -n 5
    rm -rf "$corpus"
  done
fi

step "web front-end tests"
for pkg in apps/*/ui/package.json host/js/package.json; do
  [[ -f "$pkg" ]] || continue
  dir=$(dirname "$pkg")
  if grep -q '"test"' "$pkg"; then
    echo "-- $dir"
    (cd "$dir" && npm test --silent)
  fi
done

step "all tests passed"
