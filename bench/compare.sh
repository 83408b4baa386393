#!/usr/bin/env bash
# compare.sh IMAGE
# IMAGE is an image file or a block device (a card in its reader, or a
# read-only loop device over an image: losetup -r -f --show IMG).
# Times these side by side in one run, RUNS rounds (default 5):
#   cat       reading the image (cat IMAGE > /dev/null)
#   wizard    the scan as the wizard ships it: wizard_scan_bench --scan-only
#             (the shipped OEM file: reassembly on, file systems first,
#             thumbnails asked as the Scan page asks them)
#   recover   vx5-recover IMAGE OUT with its defaults (scans and writes every
#             found file), when built; RECOVER=0 leaves it out
#   photorec  PhotoRec's whole-disk search into a temp folder, when installed
# Each is timed as a whole process by /usr/bin/time -v (wall seconds and
# peak resident memory), after a sync that writes back the files of the one
# before. Prints each round, then the medians, the wizard's
# time as a multiple of cat's and its speed against PhotoRec's (PhotoRec's
# time over the wizard's), and the load average before and after.
# BUILD (default ./build beside bench/) names the build to take the bench
# from; WIZARD_ARGS adds options to it (e.g. "--no-reassembly").
# DEVICE_MBPS=N reads the image as a device read at N MB/s (device-group.sh;
# root): every tool starts with the image's pages dropped from the page
# cache, its reads from the image's disk throttled and its memory, page cache
# included, capped at CACHE_MIB (default 768), so that what it reads twice
# costs the device's time twice. Each tool runs once first, untimed and
# unthrottled, over the image's first 8 MiB, so that its own program files
# are cached as on a system disk. Otherwise the image is read from the page
# cache.
set -euo pipefail
if [ $# -ne 1 ] || { [ ! -f "$1" ] && [ ! -b "$1" ]; }; then
  echo "usage: [RUNS=N] [BUILD=DIR] [RECOVER=0] [DEVICE_MBPS=N [CACHE_MIB=M]] $0 IMAGE|BLOCKDEVICE" >&2
  exit 2
fi
image=$(realpath -- "$1")
runs=${RUNS:-5}
repo=$(cd "$(dirname "$0")/.." && pwd)
bench=$(realpath -m -- "${BUILD:-$repo/build}/bench/wizard_scan_bench")
recover=$(realpath -m -- "${BUILD:-$repo/build}/bin/vx5-recover")
[ -x "$bench" ] || { echo "no $bench: cmake --build build --target wizard_scan_bench" >&2; exit 2; }
read -r -a wizard_args <<< "${WIZARD_ARGS-}"
tools=(cat wizard)
[ "${RECOVER-1}" != 0 ] && [ -x "$recover" ] && tools+=(recover)
command -v photorec > /dev/null && tools+=(photorec)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vx5-compare-XXXXXX")
DEVICE_GROUPS=
DEVICE_RUN=()
# shellcheck source=bench/device-group.sh
source "$repo/bench/device-group.sh"
trap 'device_group_close; rm -rf -- "$tmp"' EXIT
if [ -n "${DEVICE_MBPS-}" ]; then
  device_group_open "$DEVICE_MBPS" "${CACHE_MIB:-768}" "$image" || exit 2
fi

# Sets cmd to the words that run tool $1 over image $2 into folder $3.
tool_command() {
  case $1 in
    cat) cmd=(cat -- "$2") ;;
    wizard) cmd=("$bench" "$2" "$3" --scan-only "${wizard_args[@]}") ;;
    recover) cmd=("$recover" --quiet "$2" "$3/recovered") ;;
    photorec) cmd=(photorec /d "$3/recup" /cmd "$2" search) ;;
  esac
}

# Runs one tool once under /usr/bin/time; appends "wall_seconds peak_kib" to
# $tmp/<tool>.times.
measure() {
  local tool=$1 out=$tmp/out log=$tmp/$1.log
  # cat's output is the image itself: into a file it would be a write of the
  # image's size, timed as cat's and written back during the next tool.
  [ "$tool" = cat ] && log=/dev/null
  rm -rf -- "$out" && mkdir -- "$out"
  # The previous tool's files (PhotoRec writes what it recovers) are written
  # back first, untimed: their writeback would otherwise throttle the next
  # tool's own writes and be counted as its time.
  sync
  if [ -n "$DEVICE_GROUPS" ]; then device_group_cold "$image"; fi
  tool_command "$tool" "$image" "$out"
  # In the output folder: PhotoRec leaves its session file (photorec.ses)
  # where it runs.
  if ! (cd -- "$out" && /usr/bin/time -v -o "$tmp/time" "${DEVICE_RUN[@]}" "${cmd[@]}" < /dev/null > "$log" 2>&1); then
    echo "$tool failed:" >&2
    tail -n 20 -- "$log" "$tmp/time" >&2
    exit 1
  fi
  # "Elapsed (wall clock) time (h:mm:ss or m:ss): 1:02.31"
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0
                                          for (i = 1; i <= n; ++i) s = s * 60 + p[i]; wall = s }
              /Maximum resident set size/ { peak = $2 }
              END { print wall, peak }' "$tmp/time" >> "$tmp/$tool.times"
  rm -rf -- "$out"
}

# Runs one tool once over $tmp/warm.img, untimed and outside the group.
warm_up() {
  local out=$tmp/out
  rm -rf -- "$out" && mkdir -- "$out"
  tool_command "$1" "$tmp/warm.img" "$out"
  (cd -- "$out" && "${cmd[@]}" < /dev/null > /dev/null 2>&1) || true
  rm -rf -- "$out"
}

# The median of column $2 of file $1.
median() {
  sort -g -k"$2,$2" -- "$1" | awk -v c="$2" '{ v[NR] = $c }
    END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

if [ -b "$image" ]; then
  size="$(($(blockdev --getsize64 "$image") / 1048576)) MiB, a block device"
else
  size=$(du -h --apparent-size -- "$image" | cut -f1)
fi
echo "image: $image ($size), $runs rounds, $(nproc) cores"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# The first round reads from the page cache too (as a device, none does).
[ -n "$DEVICE_GROUPS" ] || cat -- "$image" > /dev/null
if [ -n "$DEVICE_GROUPS" ]; then
  head -c 8M -- "$image" > "$tmp/warm.img"
  for tool in "${tools[@]}"; do warm_up "$tool"; done
  rm -f -- "$tmp/warm.img"
fi
for ((round = 1; round <= runs; ++round)); do
  line="round $round:"
  for tool in "${tools[@]}"; do
    measure "$tool"
    line+=" $tool $(tail -n 1 -- "$tmp/$tool.times" | awk '{ printf "%.2f s %d MiB", $1, $2 / 1024 }'),"
  done
  echo "${line%,}"
done
grep -h '^scan:' -- "$tmp/wizard.log" | sed 's/^/wizard, last round: /'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

declare -A wall peak
printf '%-9s %10s %12s\n' "" "median" "peak memory"
for tool in "${tools[@]}"; do
  wall[$tool]=$(median "$tmp/$tool.times" 1)
  peak[$tool]=$(sort -n -k2,2 -- "$tmp/$tool.times" | tail -n 1 | awk '{ printf "%d", $2 / 1024 }')
  printf '%-9s %8.2f s %8s MiB\n' "$tool" "${wall[$tool]}" "${peak[$tool]}"
done
awk -v w="${wall[wizard]}" -v c="${wall[cat]}" 'BEGIN { printf "wizard / cat: %.2f (time)\n", w / c }'
if [ -n "${wall[recover]-}" ]; then
  awk -v w="${wall[recover]}" -v c="${wall[cat]}" 'BEGIN { printf "recover / cat: %.2f (time)\n", w / c }'
fi
if [ -n "${wall[photorec]-}" ]; then
  awk -v w="${wall[wizard]}" -v p="${wall[photorec]}" \
    'BEGIN { printf "speed against PhotoRec: %.2fx (PhotoRec time / wizard time)\n", p / w }'
  if [ -n "${wall[recover]-}" ]; then
    awk -v w="${wall[recover]}" -v p="${wall[photorec]}" \
      'BEGIN { printf "vx5-recover against PhotoRec: %.2fx (PhotoRec time / vx5-recover time)\n", p / w }'
  fi
fi
