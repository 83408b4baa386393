#!/usr/bin/env bash
# make-images.sh DIR [SIZE_MIB...]
# Builds the images the scan benchmarks read, in DIR (never in the tree):
#   dense-N.img   an N MiB FAT32 volume filled with copies of the real sample
#                 files (tools/fixtures/make-dense-image.sh)
#   sparse-N.img  an N MiB disk as a used one looks: in every group of ten
#                 64 KiB slots, in shuffled order, five of zeros, four of
#                 random bytes and one that begins with a real sample file
#                 (the file's head, cut to the slot; random bytes after it)
#   blank-N.img   an N MiB disk never written since it was wiped (a sparse
#                 file: reads as zeros) holding 40 real photos (the JPEG
#                 samples), spread evenly at 4 KiB boundaries
#   steps-N.img   an N MiB disk in steps of 1 MiB: in every group of ten, in
#                 shuffled order, five of zeros, four of random bytes and one
#                 that begins with a real sample file (random bytes after it)
#   card-N.img    an N MiB camera card: FAT32, DCIM folders of camera-sized
#                 photos (real photos' metadata) and movies, some of them
#                 stored in pieces by the file system, most of it filled; with
#                 card-N.img.files listing its files
#                 (tools/fixtures/make-camera-card.py: needs ffmpeg)
#   formatted-N.img that card after a quick format (mkfs.vfat of the same
#                 geometry over it): its folders are all lost, the data stays
#   exfat-card-N.img the card's files (mcopy) on an exFAT volume of the same
#                 size, 32 KiB clusters as mkfs.exfat gives such a card, laid
#                 out by make-million-files.py --from: each file contiguous,
#                 nothing deleted
#   realfiles-N.img an N MiB disk whose file system is lost: real files
#                 (camera photos, pictures, movies, audio, PDFs, archives and
#                 the samples) back to back at 4 KiB clusters, no file system;
#                 with realfiles-N.img.files listing each file's offset, size
#                 and SHA-256 (bench/make-realfiles-image.py: needs ffmpeg,
#                 sox and tiff2pdf)
# Sizes default to 1024 and 2048 (dense, sparse); BLANK_SIZES (default
# 16384) and STEP_SIZES (default 2048) list the others' sizes, either may be
# empty; CARD_SIZES (default none, e.g. CARD_SIZES=2048) the cards',
# REALFILES_SIZES (default none, e.g. REALFILES_SIZES=1024) the real-file
# disks'. Images already there are kept.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 DIR [SIZE_MIB...]" >&2
  exit 2
fi
dir=$1
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1024 2048)
read -r -a blank_sizes <<< "${BLANK_SIZES-16384}"
read -r -a step_sizes <<< "${STEP_SIZES-2048}"
read -r -a card_sizes <<< "${CARD_SIZES-}"
read -r -a realfiles_sizes <<< "${REALFILES_SIZES-}"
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
for size in "${blank_sizes[@]}"; do
  blank="$dir/blank-$size.img"
  [ -e "$blank" ] || python3 - "$blank" "$size" "$samples" <<'PY'
import os, sys
path, size_mib, samples = sys.argv[1], int(sys.argv[2]), sys.argv[3]
photos = sorted(n for n in os.listdir(samples) if n.endswith('.jpg'))[:40]
size = size_mib * 1024 * 1024
step = size // len(photos) // 4096 * 4096
with open(path + '.part', 'wb') as out:
    out.truncate(size)
    for i, name in enumerate(photos):
        out.seek(i * step + 4096 * (i + 1))
        out.write(open(os.path.join(samples, name), 'rb').read())
os.rename(path + '.part', path)
print(f'{path}: {len(photos)} photos, every {step} bytes')
PY
done
for size in "${step_sizes[@]}"; do
  steps="$dir/steps-$size.img"
  [ -e "$steps" ] || python3 - "$steps" "$size" "$samples" <<'PY'
import os, random, sys
path, size_mib, samples = sys.argv[1], int(sys.argv[2]), sys.argv[3]
slot = 1024 * 1024
heads = [open(os.path.join(samples, n), 'rb').read()[:slot] for n in sorted(os.listdir(samples))]
rng = random.Random(20261215)
zeros = bytes(slot)
count = size_mib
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
print(f'{path}: {count} steps of 1 MiB')
PY
done
for size in "${card_sizes[@]}"; do
  card="$dir/card-$size.img"
  [ -e "$card" ] || python3 "$repo/tools/fixtures/make-camera-card.py" "$card" --size-mib "$size"
  # The same card after a quick format in the camera: a new boot sector,
  # tables and root folder of the same geometry; every old folder is lost.
  formatted="$dir/formatted-$size.img"
  if [ ! -e "$formatted" ]; then
    cp --sparse=always -- "$card" "$formatted.part"
    cluster_sectors=$(od -An -tu1 -j13 -N1 -- "$card" | tr -d ' ')
    mkfs.vfat -F 32 -s "$cluster_sectors" -n CAMERA -- "$formatted.part" > /dev/null
    mv -- "$formatted.part" "$formatted"
  fi
  exfat_card="$dir/exfat-card-$size.img"
  if [ ! -e "$exfat_card" ]; then
    files=$(mktemp -d "$dir/exfat-card-files-XXXXXX")
    MTOOLS_SKIP_CHECK=1 mcopy -s -n -m -i "$card" ::DCIM "$files/"
    python3 "$repo/bench/make-million-files.py" "$exfat_card" --from "$files" --fs exfat --cluster 32768 \
      --size-mib "$size" --listing "$exfat_card.files"
    rm -rf -- "$files"
  fi
done
for size in "${realfiles_sizes[@]}"; do
  realfiles="$dir/realfiles-$size.img"
  [ -e "$realfiles" ] || python3 "$repo/bench/make-realfiles-image.py" "$realfiles" --size-mib "$size"
done
ls -l -- "$dir"
