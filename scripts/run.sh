#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated SDK service with a
# temporary home folder, and opens stowline connected to it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

home=$(mktemp -d)
sim=$(find build -name sdk-service-sim -type f -executable | head -n 1)
app=$(find build -name stowline -type f -executable | head -n 1)
if [[ -z "$sim" || -z "$app" ]]; then
  echo "this checkout does not build the simulated service and stowline yet" >&2
  exit 1
fi
"$sim" --home "$home" &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null; rm -rf "$home"' EXIT
for _ in $(seq 50); do [[ -f "$home/.korvo.path.config" ]] && break; sleep 0.1; done
HOME="$home" "$app"
