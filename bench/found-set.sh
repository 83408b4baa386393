#!/usr/bin/env bash
# found-set.sh OUTDIR
# The files a scan wrote into OUTDIR, one line each: path, size and SHA-256,
# sorted by path (C locale), to compare the found set of two binaries.
# Sizes and hashes are taken in batches (xargs keeps the order), so an
# output of 150,000 files takes seconds, not one process per file.
set -euo pipefail
cd -- "$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
find . -type f -printf '%P\0' | LC_ALL=C sort -z > "$tmp/names"
xargs -0 -r stat --printf '%s\n' -- < "$tmp/names" > "$tmp/sizes"
xargs -0 -r sha256sum -z -- < "$tmp/names" | tr '\0' '\n' | cut -c1-64 > "$tmp/hashes"
tr '\0' '\n' < "$tmp/names" | paste -d' ' - "$tmp/sizes" "$tmp/hashes"
