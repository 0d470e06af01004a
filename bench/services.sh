#!/usr/bin/env bash
# Runs one bench that drives the application (build/bench/<name>) against a private X server and
# sound server, in a temporary home: bench/services.sh <name> <build folder> [arguments of the bench].
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name="$1"
build_dir="$2"
shift 2
work=$(mktemp -d /tmp/zarvo-bench.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS PULSE_SERVER
for f in "$root"/scripts/services/pulseaudio.sh "$root"/scripts/services/xvfb.sh; do
  # shellcheck source=/dev/null
  source "$f"
done
"$build_dir/bench/$name" "$@" 2>/dev/null
