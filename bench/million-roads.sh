#!/usr/bin/env bash
# million-roads.sh IMAGE [TOOL...]
# Scans, lists and saves every file of IMAGE (an image of
# make-million-files.py, or any) on each road, one after the other in one
# run, each timed as a whole process by /usr/bin/time -v (wall seconds, CPU,
# peak resident memory), and counts the files each wrote:
#   cat       reading the image (cat IMAGE > /dev/null), the reference
#   tsk       tsk_recover -e IMAGE OUT (The Sleuth Kit, a peer)
#   recover   vx5-recover --quiet IMAGE OUT
#   wizard    wizard_scan_bench IMAGE OUT --no-thumbnails --no-copy: the
#             wizard's scan, its list (the scan result) and its save of
#             every file (its "scan:" and "save:" lines split the time)
# TOOL... picks some of them (default: all, in that order). BUILD (default
# ./build beside bench/) names the build; OUTDIR (default $TMPDIR or /tmp)
# where the outputs go; each is deleted after it is counted. LIMIT (default
# 3600) is each tool's time limit in seconds.
set -euo pipefail
if [ $# -lt 1 ] || { [ ! -f "$1" ] && [ ! -b "$1" ]; }; then
  echo "usage: [BUILD=DIR] [OUTDIR=DIR] [LIMIT=S] $0 IMAGE [cat|tsk|recover|wizard]..." >&2
  exit 2
fi
image=$(realpath -- "$1")
shift
tools=("$@")
[ ${#tools[@]} -gt 0 ] || tools=(cat tsk recover wizard)
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m -- "${BUILD:-$repo/build}")
tmp=$(mktemp -d "${OUTDIR:-${TMPDIR:-/tmp}}/vx5-million-XXXXXX")
trap 'rm -rf -- "$tmp"' EXIT
echo "image: $image, $(nproc) cores, load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %10s %10s %10s %10s %9s\n' tool wall user sys "peak MiB" files
for tool in "${tools[@]}"; do
  out=$tmp/out
  rm -rf -- "$out"
  case $tool in
    cat) cmd=(cat -- "$image") ;;
    tsk) cmd=(tsk_recover -e "$image" "$out") ;;
    recover) cmd=("$build/bin/vx5-recover" --quiet "$image" "$out") ;;
    wizard) cmd=("$build/bench/wizard_scan_bench" "$image" "$out" --no-thumbnails --no-copy --keep) ;;
    *) echo "unknown tool $tool" >&2; exit 2 ;;
  esac
  log=$tmp/$tool.log
  [ "$tool" = cat ] && log=/dev/null
  sync
  rc=0
  timeout "${LIMIT:-3600}" /usr/bin/time -v -o "$tmp/time" "${cmd[@]}" < /dev/null > "$log" 2>&1 || rc=$?
  files=0
  if [ -d "$out" ]; then
    counted=$out
    [ "$tool" = wizard ] && counted=$out/saved
    files=$(find "$counted" -type f | wc -l)
  fi
  awk -F': ' -v tool="$tool" -v files="$files" -v rc="$rc" '
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; wall = s }
    /User time/ { user = $2 } /System time/ { sys = $2 } /Maximum resident set size/ { peak = $2 / 1024 }
    END { printf "%-8s %8.1f s %8.1f s %8.1f s %10d %9d%s\n", tool, wall, user, sys, peak, files, rc ? "  (exit " rc ")" : "" }' "$tmp/time"
  [ "$tool" = wizard ] && grep -h '^scan:\|^save:\|^listed' -- "$log" | sed 's/^/  wizard /'
  [ "$tool" = recover ] && [ "$rc" != 0 ] && tail -n 5 -- "$log" | sed 's/^/  recover /'
  rm -rf -- "$out"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
