#!/usr/bin/env bash
# Starts the program. Until the wizard exists this runs the engine's scan driver
# on a small sample image made from the shared samples.
set -euo pipefail
build=${1:-build}
scanner="$build/bench/vx5-scan"
if [ ! -x "$scanner" ]; then
  echo "VX5: the scan driver is not built yet; the build and tests are the program so far."
  exit 0
fi
image="$build/sample.img"
out="$build/recovered"
bash tools/fixtures/make-sample-image.sh "$image"
rm -rf "$out"; mkdir -p "$out"
"$scanner" "$image" "$out"
