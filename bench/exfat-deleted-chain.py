#!/usr/bin/env python3
"""exfat-deleted-chain.py VX5-RECOVER OUTDIR

The measurement of bench/README.md "A deleted exFAT file in pieces": a
64 MiB exFAT card (mkfs.exfat, 4 KiB clusters) holding an action-camera clip
(ffmpeg: H.264 and AAC in MP4) stored in 28 pieces through its FAT chain,
its pieces interleaved with those of a second clip that stays, and a few
photos. The first clip is then deleted as a driver deletes: its entry set
loses the in-use bits and its clusters their bitmap bits; the FAT keeps its
chain. vx5-recover runs with its default options; the table says whether
the deleted clip came back byte for byte under its name, and where the
live files are. The Sleuth Kit's tsk_recover -e, a peer, runs on the same
card when it is installed.

Needs mkfs.exfat, fsck.exfat (exfatprogs) and ffmpeg; writes OUTDIR/clip.img.
"""
import hashlib
import importlib.util
import os
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("cards", os.path.join(HERE, "lost-root-cards.py"))
cards = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cards)

PIECES = 28


def clip(out, name, seconds, seed):
    path = os.path.join(out, name)
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-t", str(seconds), "-i",
                    "life=size=480x360:rate=30:seed=%d" % seed, "-f", "lavfi", "-t", str(seconds), "-i",
                    "sine=frequency=%d:sample_rate=44100" % (300 + seed), "-c:v", "libx264", "-preset", "veryfast",
                    "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k", "-f", "mp4", path], check=True)
    with open(path, "rb") as f:
        return f.read()


def chained(entry):
    """The stream extension of cards.entry_set, with its FAT chain in use."""
    entry = bytearray(entry)
    entry[33] = 0x01  # allocation possible; NoFatChain clear
    struct.pack_into("<H", entry, 2, cards.checksum(bytes(entry), (2, 3)))
    return bytes(entry)


def build(out):
    image = os.path.join(out, "clip.img")
    with open(image, "wb") as f:
        f.truncate(64 << 20)
    cards.run(["mkfs.exfat", "-c", "4K", image])
    f = open(image, "r+b")
    boot = f.read(512)
    fat_offset = struct.unpack_from("<I", boot, 80)[0]
    heap, clusters, root = struct.unpack_from("<III", boot, 88)
    sector = 1 << boot[108]
    size = sector << boot[109]

    def at(c):
        return heap * sector + (c - 2) * size

    def write(offset, data):
        f.seek(offset)
        f.write(data)

    f.seek(at(root))
    root_bytes = f.read(size)
    bitmap_cluster = next(struct.unpack_from("<I", root_bytes, i + 20)[0]
                          for i in range(0, size, 32) if root_bytes[i] == 0x81)
    f.seek(at(bitmap_cluster))
    bitmap = bytearray(f.read((clusters + 7) // 8))
    used = [c for c in range(2, clusters + 2) if bitmap[(c - 2) // 8] >> ((c - 2) % 8) & 1]
    next_free = max(used) + 1
    slot = [next(i for i in range(0, size, 32) if not any(root_bytes[i:i + 32]))]

    def put(entry):
        write(at(root) + slot[0], entry)
        where = slot[0]
        slot[0] += len(entry)
        return where

    def link(chain):
        for a, b in zip(chain, chain[1:] + [0xFFFFFFFF]):
            write(fat_offset * sector + 4 * a, struct.pack("<I", b))
            bitmap[(a - 2) // 8] |= 1 << ((a - 2) % 8)

    def store(chain, data):
        for k, c in enumerate(chain):
            write(at(c), data[k * size:(k + 1) * size])

    gone = clip(out, "GOPR0042.MP4", 6, 7)
    kept = clip(out, "GOPR0043.MP4", 6, 9)
    gone_clusters = (len(gone) + size - 1) // size
    kept_clusters = (len(kept) + size - 1) // size
    # 28 pieces of the deleted clip, each followed by a piece of the kept one.
    cuts = [gone_clusters * k // PIECES for k in range(PIECES + 1)]
    kept_cuts = [kept_clusters * k // PIECES for k in range(PIECES + 1)]
    gone_chain, kept_chain = [], []
    c = next_free
    for k in range(PIECES):
        n = cuts[k + 1] - cuts[k]
        gone_chain += list(range(c, c + n))
        c += n
        m = kept_cuts[k + 1] - kept_cuts[k]
        kept_chain += list(range(c, c + m))
        c += m
    store(gone_chain, gone)
    store(kept_chain, kept)
    link(gone_chain)
    link(kept_chain)
    gone_at = put(chained(cards.entry_set("GOPR0042.MP4", 0x20, gone_chain[0], len(gone))))
    put(chained(cards.entry_set("GOPR0043.MP4", 0x20, kept_chain[0], len(kept))))
    photos = []
    for name, source in cards.named(cards.jpgs[:6], "IMG_%04d"):
        data = cards.unique(source)
        n = (len(data) + size - 1) // size
        chain = list(range(c, c + n))
        c += n
        store(chain, data)
        link(chain)
        put(chained(cards.entry_set(name, 0x20, chain[0], len(data))))
        photos.append((name, data))
    # The driver's delete: in-use bits off, the clusters free in the bitmap.
    f.seek(at(root) + gone_at)
    count = 1 + f.read(2)[1]  # the file entry and its secondary entries
    for k in range(count):
        f.seek(at(root) + gone_at + 32 * k)
        kind = f.read(1)[0]
        write(at(root) + gone_at + 32 * k, bytes([kind & 0x7F]))
    for a in gone_chain:
        bitmap[(a - 2) // 8] &= ~(1 << ((a - 2) % 8)) & 0xFF
    write(at(bitmap_cluster), bytes(bitmap))
    f.close()
    subprocess.run(["fsck.exfat", "-n", image], check=True, stdout=subprocess.DEVNULL)
    return image, gone, kept, photos, len(gone_chain)


def found(folder, data):
    digest = hashlib.sha256(data).hexdigest()
    hits = []
    for top, _, names in os.walk(folder):
        for n in names:
            path = os.path.join(top, n)
            with open(path, "rb") as g:
                if hashlib.sha256(g.read()).hexdigest() == digest:
                    hits.append(os.path.relpath(path, folder))
    return sorted(hits)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    recover, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.makedirs(out, exist_ok=True)
    image, gone, kept, photos, clusters = build(out)
    print("deleted clip: %d bytes in %d clusters, %d pieces; kept clip %d bytes" % (len(gone), clusters, PIECES,
                                                                                 len(kept)))
    runs = [("vx5-recover", [recover, "--quiet", image, os.path.join(out, "vx5.out")], "vx5.out")]
    if shutil.which("tsk_recover"):
        runs.append(("tsk_recover -e", ["tsk_recover", "-e", image, os.path.join(out, "tsk.out")], "tsk.out"))
    print("| tool | deleted clip byte for byte at | kept clip | photos byte for byte |")
    print("|---|---|---|---|")
    for label, argv, folder in runs:
        shutil.rmtree(os.path.join(out, folder), ignore_errors=True)
        subprocess.run(argv, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        where = os.path.join(out, folder)
        photo_count = sum(1 for _, data in photos if found(where, data))
        print("| %s | %s | %s | %d of %d |" % (label, ", ".join(found(where, gone)) or "no",
                                               ", ".join(found(where, kept)) or "no", photo_count, len(photos)))


if __name__ == "__main__":
    main()
