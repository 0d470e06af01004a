#!/usr/bin/env bash
# Renders the application icon's drawing (share/icons/hicolor/scalable/apps/zarvo.svg) into the
# sized PNGs beside it, which are kept in the repository so that building needs no SVG renderer.
# Run after changing the drawing; needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
icons=$(cd "$(dirname "$0")/../share/icons/hicolor" && pwd)
for n in 16 24 32 48 64 128 256; do
  mkdir -p "$icons/${n}x${n}/apps"
  rsvg-convert -w "$n" -h "$n" "$icons/scalable/apps/zarvo.svg" -o "$icons/${n}x${n}/apps/zarvo.png"
done
