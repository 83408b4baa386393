#!/usr/bin/env bash
# make-images.sh DIR [SIZE_MIB...]
# Builds the images the scan benchmarks read, in DIR (never in the tree):
#   dense-N.img   an N MiB FAT32 volume filled with copies of the real sample
#                 files (tools/fixtures/make-dense-image.sh)
#   sparse-N.img  an N MiB disk as a used one looks: in every group of ten
#                 64 KiB slots, in shuffled order, five of zeros, four of
#                 random bytes and one that begins with a real sample file
#                 (the file's head, cut to the slot; random bytes after it)
# Sizes default to 1024 and 2048. Images already there are kept.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 DIR [SIZE_MIB...]" >&2
  exit 2
fi
dir=$1
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1024 2048)
repo=$(cd "$(dirname "$0")/.." && pwd)
samples="$repo/../shared/fixtures/samples"
mkdir -p -- "$dir"
for size in "${sizes[@]}"; do
  dense="$dir/dense-$size.img"
  [ -e "$dense" ] || bash "$repo/tools/fixtures/make-dense-image.sh" "$dense" "$size"
  sparse="$dir/sparse-$size.img"
  [ -e "$sparse" ] || python3 - "$sparse" "$size" "$samples" <<'PY'
import os, random, sys
path, size_mib, samples = sys.argv[1], int(sys.argv[2]), sys.argv[3]
slot = 64 * 1024
heads = [open(os.path.join(samples, n), 'rb').read()[:slot] for n in sorted(os.listdir(samples))]
rng = random.Random(20261214)
zeros = bytes(slot)
count = size_mib * 1024 * 1024 // slot
with open(path + '.part', 'wb') as out:
    head = 0
    for group in range(0, count, 10):
        kinds = ['zero'] * 5 + ['random'] * 4 + ['head']
        rng.shuffle(kinds)
        for kind in kinds[:count - group]:
            if kind == 'zero':
                out.write(zeros)
            elif kind == 'random':
                out.write(rng.randbytes(slot))
            else:
                data = heads[head % len(heads)]
                head += 1
                out.write(data + rng.randbytes(slot - len(data)))
os.rename(path + '.part', path)
print(f'{path}: {count} slots of 64 KiB')
PY
done
ls -l -- "$dir"
