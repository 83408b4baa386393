#!/usr/bin/env bash
# read-bytes.sh SOURCE COMMAND [ARG...] -- the bytes COMMAND reads from SOURCE
# (an image file or a block device), by strace: every descriptor opened on
# SOURCE's path, every pread64/read/preadv on it, summed. Prints
#   bytes N  calls N  device N  ratio R
# on stderr after the command's own output, where ratio is bytes / device
# size. Threads and child processes are followed (-f), each process's
# descriptors apart.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 SOURCE COMMAND [ARG...]" >&2
  exit 2
fi
source=$(realpath -- "$1")
shift
log=$(mktemp "${TMPDIR:-/tmp}/read-bytes-XXXXXX")
trap 'rm -f -- "$log"' EXIT
strace -f -qq -e trace=openat,open,pread64,read,preadv,preadv2,close,dup,dup2,dup3,clone,clone3,fork,vfork -e signal=none \
  -o "$log" -- "$@"
if [ -b "$source" ]; then
  size=$(blockdev --getsize64 "$source")
else
  size=$(stat -c %s -- "$source")
fi
python3 - "$log" "$source" "$size" <<'PY' >&2
import os, re, sys
log, source, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
line_re = re.compile(r'^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+)')
group = {}      # thread id -> process id
fds = set()     # (process id, descriptor) open on the source
total = calls = 0
pending = {}    # thread id -> (call, args) of a call strace split across threads
unfinished_re = re.compile(r'^(\d+)\s+(\w+)\((.*) <unfinished \.\.\.>')
resumed_re = re.compile(r'^(\d+)\s+<\.\.\. (\w+) resumed>(.*)\)\s+=\s+(-?\d+)')
for line in open(log, errors='replace'):
    m = unfinished_re.match(line)
    if m:
        pending[int(m.group(1))] = (m.group(2), m.group(3))
        continue
    m = resumed_re.match(line)
    if m and int(m.group(1)) in pending:
        call, args = pending.pop(int(m.group(1)))
        m = (m.group(1), call, args + m.group(3), m.group(4))
    else:
        m = line_re.match(line)
        if not m:
            continue
        m = m.groups()
    tid, call, args, ret = int(m[0]), m[1], m[2], int(m[3])
    proc = group.setdefault(tid, tid)
    if call in ('clone', 'clone3', 'fork', 'vfork'):
        if ret > 0:
            group[ret] = proc if 'CLONE_THREAD' in args else ret
        continue
    first = args.split(',')[0]
    if call in ('openat', 'open'):
        if ret >= 0:
            path = re.search(r'"([^"]*)"', args)
            (fds.add if path and os.path.realpath(path.group(1)) == source else fds.discard)((proc, ret))
    elif call == 'close':
        fds.discard((proc, int(first)))
    elif call in ('dup', 'dup2', 'dup3'):
        if ret >= 0:
            (fds.add if (proc, int(first)) in fds else fds.discard)((proc, ret))
    elif call in ('pread64', 'read', 'preadv', 'preadv2'):
        if (proc, int(first)) in fds and ret > 0:
            total += ret
            calls += 1
print(f'bytes {total}  calls {calls}  device {size}  ratio {total / size if size else 0:.3f}')
PY
