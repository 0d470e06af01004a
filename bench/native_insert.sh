#!/usr/bin/env bash
# Runs bench/native_insert (the dictation's text into a native window and an X window on sway
# headless) with a private sound server, in a temporary home. Build first (bash scripts/build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec bash "$root/bench/services.sh" native_insert "${1:-$root/build}"
