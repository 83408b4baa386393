#!/usr/bin/env bash
# Starts the recovery wizard from the build folder: <build>/bin/vx5 finds its
# OEM file and language files in <build>/share/vx5 beside it. It needs a
# display (X11 or Wayland).
set -euo pipefail
build=${1:-build}
program="$build/bin/vx5"
if [ ! -x "$program" ]; then
  echo "VX5: $program is not built" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "VX5: no display; the wizard is a desktop program (try: xvfb-run make run)" >&2
  exit 1
fi
exec "$program"
