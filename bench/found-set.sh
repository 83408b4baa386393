#!/usr/bin/env bash
# found-set.sh OUTDIR
# The files a scan wrote into OUTDIR, one line each: path, size and SHA-256,
# sorted by path (C locale), to compare the found set of two binaries.
set -euo pipefail
cd -- "$1"
find . -type f -printf '%P\n' | LC_ALL=C sort | while IFS= read -r f; do
  printf '%s %s %s\n' "$f" "$(stat -c %s -- "$f")" "$(sha256sum < "$f" | cut -c1-64)"
done
