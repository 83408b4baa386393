# shellcheck shell=bash
# device-group.sh: sourced by compare.sh for DEVICE_MBPS.
# A control group in which reading IMAGE behaves as reading a device of its
# own: reads from the disk that holds IMAGE are throttled to MBPS (decimal
# megabytes a second), and the memory of what runs in it, page cache
# included, is capped at CACHE_MIB, so that what a tool reads twice it reads
# twice from the disk, as a card of many gigabytes is. Needs root and either
# cgroup v1 (blkio, memory) or cgroup v2 (io, memory).

# device_group_open MBPS CACHE_MIB IMAGE: makes the group; its folders go to
# DEVICE_GROUPS (space-separated), the words that run a command in it to
# DEVICE_RUN.
device_group_open() {
  local mbps=$1 cache_mib=$2 image=$3
  if [ "$(id -u)" != 0 ]; then
    echo "DEVICE_MBPS needs root (control groups, dropping the page cache)" >&2
    return 1
  fi
  local disk sys
  if [ -b "$image" ]; then
    # A block device (a loop device over an image): its own reads are throttled.
    disk=$((0x$(stat -c '%t' -- "$image"))):$((0x$(stat -c '%T' -- "$image")))
  else
    disk=$(stat -c '%Hd:%Ld' -- "$image")
  fi
  sys=/sys/dev/block/$disk
  if [ ! -e "$sys" ]; then
    echo "cannot tell which disk holds $image (device $disk)" >&2
    return 1
  fi
  # A partition's reads are throttled on its disk.
  [ -e "$sys/partition" ] && disk=$(cat "$sys/../dev")
  local bps=$((mbps * 1000000)) bytes=$((cache_mib * 1048576)) name=vx5-device-$$
  if [ -d /sys/fs/cgroup/blkio ] && [ -d /sys/fs/cgroup/memory ]; then
    local io=/sys/fs/cgroup/blkio/$name memory=/sys/fs/cgroup/memory/$name
    mkdir -- "$io" "$memory"
    DEVICE_GROUPS="$io $memory"
    echo "$disk $bps" > "$io/blkio.throttle.read_bps_device"
    echo "$bytes" > "$memory/memory.limit_in_bytes"
  elif [ -f /sys/fs/cgroup/cgroup.controllers ]; then
    local group=/sys/fs/cgroup/$name
    echo "+io +memory" > /sys/fs/cgroup/cgroup.subtree_control
    mkdir -- "$group"
    DEVICE_GROUPS=$group
    echo "$disk rbps=$bps" > "$group/io.max"
    echo "$bytes" > "$group/memory.max"
  else
    echo "no control groups for io and memory here" >&2
    return 1
  fi
  device_group_runner
  echo "as a device: reads from disk $disk at $mbps MB/s, $cache_mib MiB of memory with the page cache"
}

# device_group_close: removes the group (nothing runs in it any more).
device_group_close() {
  local group
  for group in ${DEVICE_GROUPS-}; do rmdir -- "$group" 2> /dev/null || true; done
  DEVICE_GROUPS=
  DEVICE_RUN=()
}

# device_group_cold IMAGE: drops the image's pages from the page cache, so
# that the next tool reads it from the disk. Only the image's: the tools'
# own programs and libraries stay cached, as they would on the system disk
# of a machine with a card in its reader (dropping them all had each tool
# load them at the card's speed, most of a second for the wizard's).
device_group_cold() {
  sync
  dd if="$1" iflag=nocache count=0 status=none
}

# The words that run a command in the group, before the command's own:
# "${DEVICE_RUN[@]}" CMD... (set by device_group_open).
device_group_runner() {
  # shellcheck disable=SC2034,SC2016 # used by compare.sh; expanded by the inner sh
  DEVICE_RUN=(env "VX5_DEVICE_GROUPS=$DEVICE_GROUPS" sh -c
    'for g in $VX5_DEVICE_GROUPS; do echo $$ > "$g/cgroup.procs"; done; exec "$@"' sh)
}
