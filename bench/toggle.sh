#!/usr/bin/env bash
# Runs bench/toggle ("zarvo --toggle" through the launcher and through the application's binary,
# with a copy running and with none) against a private X server and sound server, in a temporary
# home: bash bench/toggle.sh [build folder] [runs]. Build first (bash scripts/build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec bash "$root/bench/services.sh" toggle "${1:-$root/build}" "${@:2}"
