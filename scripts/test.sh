#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test once: native unit tests and
# the web front ends' Vitest suites under CTest, end-to-end tests under Xvfb, the
# same native unit tests built with ASan and UBSan, and a bounded fuzzing run.
# Each step ends with the time it took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
fuzz_seconds=${KORVO_FUZZ_SECONDS:-60}

step_start=$SECONDS
step_name=""
step() {
  if [[ -n "$step_name" ]]; then
    printf -- '--- %s: %d s\n' "$step_name" $((SECONDS - step_start))
  fi
  step_name=$*
  step_start=$SECONDS
  printf '\n=== %s ===\n' "$*"
}

step "dependencies"
scripts/install-deps.sh

# Compile-time choices of every build here. Each target's sources are compiled in
# batches (a unity build), so the Boost, JSON and test headers are read and their
# templates instantiated once a batch instead of once a file. Line tables are all
# the debug information a test run reads (sanitizer reports, backtraces).
release_lines=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
unity=(-DCMAKE_UNITY_BUILD=ON)

step "configure"
cmake -S . -B build -G Ninja "${release_lines[@]}" "${unity[@]}" >/dev/null
# What this machine happened to have must not hide a missing install step.
scripts/check-deps.py build

step "build"
cmake --build build -j "$jobs"

step "unit tests (native and Vitest)"
xvfb-run -a -s "-screen 0 1600x1000x24" \
  ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300 -L unit

step "end-to-end tests"
# End-to-end tests drive real windows on a shared display; on a loaded machine one that
# fails is run once more before it counts (its first output stays in the log).
xvfb-run -a -s "-screen 0 1600x1000x24" \
  ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300 -LE unit --repeat until-pass:2

# The sanitizer build holds the native unit tests and what they link, nothing else:
# its pages are the main build's, already embedded, and the Vitest suites ran above.
step "sanitizer build (ASan + UBSan)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  "${unity[@]}" -DKORVO_SANITIZE=ON -DKORVO_BENCH=OFF "-DKORVO_WEB_PREBUILT=$root/build" >/dev/null
mapfile -t native_tests < <(sed '/^$/d' build-asan/native-tests.txt)
cmake --build build-asan -j "$jobs" --target "${native_tests[@]}"

step "sanitizer tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit --timeout 300

step "fuzz build"
cmake -S . -B build-fuzz -G Ninja "${release_lines[@]}" -DKORVO_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
scripts/check-deps.py build-fuzz
mapfile -t fuzzers < <(sed '/^$/d' build-fuzz/fuzzers.txt)
if ((${#fuzzers[@]})); then
  cmake --build build-fuzz -j "$jobs" --target "${fuzzers[@]}"
fi

step "fuzzing (${fuzz_seconds}s in all)"
if ((${#fuzzers[@]})); then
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

step "all tests passed"
printf 'in all: %d s\n' "$SECONDS"
