#!/usr/bin/env bash
# found-sets.sh IMAGE... -- record or check the found sets of one build
#   found-sets.sh record REFDIR IMAGE...   writes REFDIR/<image>.wizard and
#                                          REFDIR/<image>.recover
#   found-sets.sh check REFDIR IMAGE...    the same into a temp folder, then
#                                          compares with REFDIR's: prints
#                                          "same" or the first differences
# Each image is scanned and saved whole by the wizard's road
# (wizard_scan_bench IMAGE OUT --keep --no-thumbnails --no-copy: the saved/
# folder) and by vx5-recover with its defaults; found-set.sh lists what each wrote (path,
# size, SHA-256). vx5-recover's own report files (vx5-report*.xml, *.log at the
# output's top) are not found files and are left out. BUILD (default ./build
# beside bench/) names the build; OUTDIR (default $TMPDIR or /tmp) where the
# saved files go while they are listed (deleted after each image).
set -euo pipefail
if [ $# -lt 3 ] || { [ "$1" != record ] && [ "$1" != check ]; }; then
  echo "usage: [BUILD=DIR] [OUTDIR=DIR] $0 record|check REFDIR IMAGE..." >&2
  exit 2
fi
mode=$1 ref=$2
shift 2
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m -- "${BUILD:-$repo/build}")
bench=$build/bench/wizard_scan_bench
recover=$build/bin/vx5-recover
for tool in "$bench" "$recover"; do
  [ -x "$tool" ] || { echo "no $tool: cmake --build build --target wizard_scan_bench vx5-recover" >&2; exit 2; }
done
tmp=$(mktemp -d "${OUTDIR:-${TMPDIR:-/tmp}}/vx5-found-sets-XXXXXX")
trap 'rm -rf -- "$tmp"' EXIT
mkdir -p -- "$ref"
target=$ref
[ "$mode" = check ] && target=$tmp/sets && mkdir -- "$target"
status=0
undated() { sed -E 's|^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}\.[0-9]{2}/||' -- "$1"; }
for image in "$@"; do
  name=$(basename -- "$image")
  rm -rf -- "$tmp/wizard" "$tmp/recover"
  "$bench" "$image" "$tmp/wizard" --keep --no-thumbnails --no-copy > "$tmp/wizard.log" 2>&1 ||
    { echo "$name: wizard_scan_bench failed" >&2; tail -n 5 -- "$tmp/wizard.log" >&2; exit 1; }
  grep -h '^scan:\|^save:' -- "$tmp/wizard.log" | sed "s|^|$name wizard: |" ||
    { echo "$name: wizard_scan_bench printed no scan or save line" >&2; tail -n 5 -- "$tmp/wizard.log" >&2; exit 1; }
  bash "$repo/bench/found-set.sh" "$tmp/wizard/saved" > "$target/$name.wizard"
  rm -rf -- "$tmp/wizard"
  "$recover" --quiet "$image" "$tmp/recover" > "$tmp/recover.log" 2>&1 ||
    { echo "$name: vx5-recover failed" >&2; tail -n 5 -- "$tmp/recover.log" >&2; exit 1; }
  bash "$repo/bench/found-set.sh" "$tmp/recover" | grep -v -E '^(vx5-report[^/ ]*\.xml|[^/ ]*\.log) ' > "$target/$name.recover" || true
  rm -rf -- "$tmp/recover"
  echo "$name: wizard $(wc -l < "$target/$name.wizard") files, vx5-recover $(wc -l < "$target/$name.recover") files"
  if [ "$mode" = check ]; then
    for road in wizard recover; do
      # The wizard saves into a folder named by the save's minute
      # ("2026-12-18 00.07/..."): that name is not part of the found set.
      undated "$ref/$name.$road" > "$tmp/reference"
      undated "$target/$name.$road" > "$tmp/this"
      if cmp -s -- "$tmp/reference" "$tmp/this"; then
        echo "$name $road: same"
      else
        echo "$name $road: DIFFERENT (< reference, > this build; $(diff -- "$tmp/reference" "$tmp/this" | grep -c '^[<>]') lines differ)"
        diff -- "$tmp/reference" "$tmp/this" | head -n 20 || true
        status=1
      fi
    done
  fi
done
exit $status
