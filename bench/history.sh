#!/usr/bin/env bash
# Runs bench/history against a private X server and sound server, in a temporary home.
# Build first (bash scripts/build); the figures are printed, nothing is asserted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec bash "$root/bench/services.sh" history "${1:-$root/build}"
