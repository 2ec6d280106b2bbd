#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated SDK service with a
# temporary home folder, and opens the program(s) connected to it:
#   scripts/run.sh            stowline
#   scripts/run.sh sigilbox   sigilbox
#   scripts/run.sh both       stowline and sigilbox side by side
#
# Both programs find the service through files in the user's profile folder.
# stowline's commands take that folder from HOME, but its event client (and all
# of sigilbox) asks the password database for the user's home directory. So that
# they find the simulated service without touching the real home directory, they
# run with HOME set to the temporary folder and with nss_wrapper answering the
# password-database lookup from a one-line passwd file whose home directory is
# that same folder.
set -euo pipefail
case "${1:-stowline}" in
  stowline) programs=(stowline) ;;
  sigilbox) programs=(sigilbox) ;;
  both) programs=(stowline sigilbox) ;;
  *) echo "usage: scripts/run.sh [stowline|sigilbox|both]" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target sdk-service-sim "${programs[@]}"

sim=build/tools/sdk-service-sim/sdk-service-sim
apps=()
for p in "${programs[@]}"; do apps+=("build/apps/$p/native/$p"); done
for f in "$sim" "${apps[@]}"; do
  [[ -x "$f" ]] || { echo "missing after the build: $f" >&2; exit 1; }
done

home=$(mktemp -d)
sim_pid=
cleanup() {
  [[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT

# Certificate generation answers after a short wait, as it does when a person confirms it.
"$sim" --home "$home" --generation-delay 1500 >"$home/service.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
  [[ -f "$home/.korvo.path.config" ]] && break
  kill -0 "$sim_pid" 2>/dev/null || { cat "$home/service.log" >&2; exit 1; }
  sleep 0.1
done
echo "simulated SDK service on port $(head -n 1 "$home/service.log"), home $home"

# The password database as the event client will see it: this user, with the
# temporary folder as home directory.
uid=$(id -u) gid=$(id -g) user=$(id -un)
printf '%s:x:%s:%s:%s:%s:/bin/sh\n' "$user" "$uid" "$gid" "$user" "$home" >"$home/passwd"
printf '%s:x:%s:\n' "$(id -gn)" "$gid" >"$home/group"

# Every program in the list at once; the script ends when the last one has closed.
launch=(env HOME="$home" LD_PRELOAD=libnss_wrapper.so
        NSS_WRAPPER_PASSWD="$home/passwd" NSS_WRAPPER_GROUP="$home/group"
        sh -c 'for app in "$@"; do "$app" & done; wait' sh "${apps[@]}")
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "no display: running under Xvfb" >&2
  launch=(xvfb-run -a -s "-screen 0 1600x1000x24" "${launch[@]}")
fi
"${launch[@]}"
