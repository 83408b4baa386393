#!/usr/bin/env python3
"""make-directory-like-image.py OUT [--size-mib N] [--cluster BYTES] [--real-mib N] [--mix A,B,C,D]

Builds the directory-like images of the lost-folder search's measurements
(README "Lost-folder search on directory-like data"): a FAT volume (FAT16
where its clusters allow, else FAT32) with a few MiB of real files in
DCIM/100CANON (real samples of ../shared/fixtures/samples, each with a line
of its own appended), then every cluster the allocation table marks free
filled with a copy of one directory cluster: "." naming that cluster, ".."
naming the root, and short entries IMG_0001.JPG ... up to the cluster's end,
as a card keeps folders of a life before its last quick format. The
entries point, in turn (weights --mix, default 1,1,1,1):

  same         at a real file's data, with its size (a copy of 100CANON)
  outside      at a cluster past the volume's last one
  implausible  inside the volume, with a size of 4 GiB - 1 bytes
  distinct     at a cluster of its own (the copy's cluster plus the slot),
               one to three clusters long: plausible, and no two alike

Writes OUT.files beside it (sha256 and path of each real file). Needs
mkfs.vfat and mtools. Prints the volume's geometry and how many clusters
were filled.

  make-directory-like-image.py /tmp/dl64.img                          # 64 MiB, 2 KiB clusters
  make-directory-like-image.py /tmp/dl64s.img --cluster 512           # 64 MiB, 512-byte clusters
  make-directory-like-image.py /tmp/dl1g.img --size-mib 1024          # 1 GiB, 2 KiB clusters
"""
import argparse
import glob
import hashlib
import os
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLES = os.path.join(ROOT, "..", "shared", "fixtures", "samples")
ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", LC_ALL="C.UTF-8")
FAT16_MAX_CLUSTERS = 65524
DOS_DATE = (44 << 9) | (6 << 5) | 1  # 2024-06-01
DOS_TIME = (12 << 11)


def run(argv):
    subprocess.run(argv, check=True, env=ENV, stdout=subprocess.DEVNULL)


def real_files(limit_bytes):
    samples = sorted(p for p in glob.glob(os.path.join(SAMPLES, "*.jpg")) if os.path.getsize(p) > 0)
    if not samples:
        sys.exit("no samples in " + SAMPLES)
    chosen, total, n = [], 0, 0
    while total < limit_bytes:
        source = samples[n % len(samples)]
        with open(source, "rb") as f:
            data = f.read() + b"\n#%d\n" % (n + 1)
        n += 1
        chosen.append(("IMG_%04d.JPG" % n, data))
        total += len(data)
    return chosen


def geometry(f):
    f.seek(0)
    boot = f.read(512)
    bytes_per_sector, per_cluster, reserved, tables, root_entries = struct.unpack_from("<HBHBH", boot, 11)
    total = struct.unpack_from("<H", boot, 19)[0] or struct.unpack_from("<I", boot, 32)[0]
    fat16_length = struct.unpack_from("<H", boot, 22)[0]
    fat_length = fat16_length or struct.unpack_from("<I", boot, 36)[0]
    root_sectors = (root_entries * 32 + bytes_per_sector - 1) // bytes_per_sector
    data = reserved + tables * fat_length + root_sectors
    clusters = (total - data) // per_cluster
    return {
        "fat32": fat16_length == 0,
        "sector": bytes_per_sector,
        "cluster": bytes_per_sector * per_cluster,
        "fat": reserved * bytes_per_sector,
        "data": data * bytes_per_sector,
        "clusters": clusters,
    }


def fat_entry(table, g, c):
    if g["fat32"]:
        return struct.unpack_from("<I", table, 4 * c)[0] & 0x0FFFFFFF
    return struct.unpack_from("<H", table, 2 * c)[0]


def short_entry(name, attributes, first, size):
    base, ext = name.split(".")
    e = bytearray(32)
    e[0:11] = (base.ljust(8) + ext.ljust(3)).encode("ascii")
    e[11] = attributes
    struct.pack_into("<HH", e, 14, DOS_TIME, DOS_DATE)  # created
    struct.pack_into("<H", e, 18, DOS_DATE)  # accessed
    struct.pack_into("<HHHHI", e, 20, first >> 16, DOS_TIME, DOS_DATE, first & 0xFFFF, size)
    return e


def dot_entry(name, first):
    e = short_entry("X.X", 0x10, first, 0)
    e[0:11] = name.ljust(11).encode("ascii")
    return e


def folder_entries(image, g, folder):
    """(name, first cluster, size) of the short entries of `folder`'s first cluster."""
    with open(image, "rb") as f:
        entries = []
        # The folder's first cluster from its entry in the root.
        if g["fat32"]:
            f.seek(44)
            root = g["data"] + (struct.unpack("<I", f.read(4))[0] - 2) * g["cluster"]
            root_length = g["cluster"]
        else:
            f.seek(17)
            root_entries = struct.unpack("<H", f.read(2))[0]
            root_length = root_entries * 32
            root = g["data"] - root_length
        place, length = root, root_length
        for part in folder.split("/"):
            f.seek(place)
            raw = f.read(length)
            for i in range(0, len(raw), 32):
                if raw[i:i + 11] == part.ljust(11).encode("ascii"):
                    hi, lo = struct.unpack_from("<H", raw, i + 20)[0], struct.unpack_from("<H", raw, i + 26)[0]
                    place, length = g["data"] + ((hi << 16 | lo) - 2) * g["cluster"], g["cluster"]
                    break
            else:
                sys.exit("no folder " + part)
        f.seek(place)
        raw = f.read(length)
        for i in range(0, len(raw), 32):
            e = raw[i:i + 32]
            if e[0] in (0, 0xE5, ord(".")) or e[11] == 0x0F or e[11] & 0x18:
                continue
            hi, lo = struct.unpack_from("<H", e, 20)[0], struct.unpack_from("<H", e, 26)[0]
            entries.append((hi << 16 | lo, struct.unpack_from("<I", e, 28)[0]))
        return entries


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out")
    parser.add_argument("--size-mib", type=int, default=64)
    parser.add_argument("--cluster", type=int, default=2048)
    parser.add_argument("--real-mib", type=float, default=2)
    parser.add_argument("--mix", default="1,1,1,1", help="weights of same, outside, implausible, distinct")
    args = parser.parse_args()
    weights = [int(w) for w in args.mix.split(",")]
    if len(weights) != 4 or sum(weights) == 0:
        sys.exit("--mix takes four weights")
    kinds = [k for k, w in zip(("same", "outside", "implausible", "distinct"), weights) for _ in range(w)]

    image = args.out
    if os.path.exists(image):
        os.remove(image)
    clusters_guess = (args.size_mib << 20) // args.cluster
    fat = "32" if clusters_guess > FAT16_MAX_CLUSTERS else "16"
    run(["mkfs.vfat", "-C", "-F", fat, "-S", "512", "-s", str(args.cluster // 512), "-n", "DIRLIKE", image,
         str(args.size_mib * 1024)])
    run(["mmd", "-i", image, "::DCIM", "::DCIM/100CANON"])
    files = real_files(int(args.real_mib * (1 << 20)))
    with tempfile.TemporaryDirectory() as tmp:
        staged = []
        for name, data in files:
            path = os.path.join(tmp, name)
            with open(path, "wb") as f:
                f.write(data)
            staged.append(path)
        run(["mcopy", "-i", image] + staged + ["::DCIM/100CANON/"])
    with open(image + ".files", "w") as f:
        for name, data in files:
            f.write("%s DCIM/100CANON/%s\n" % (hashlib.sha256(data).hexdigest(), name))

    with open(image, "r+b") as f:
        g = geometry(f)
    same = folder_entries(image, g, "DCIM/100CANON")
    slots = g["cluster"] // 32 - 2
    with open(image, "r+b") as f:
        f.seek(g["fat"])
        table = f.read((g["clusters"] + 2) * (4 if g["fat32"] else 2))
        filled = 0
        last = g["clusters"] + 1
        for c in range(2, g["clusters"] + 2):
            if fat_entry(table, g, c) != 0:
                continue
            cluster = bytearray(dot_entry(".", c) + dot_entry("..", 0))
            for k in range(slots):
                kind = kinds[k % len(kinds)]
                if kind == "same":
                    first, size = same[k % len(same)]
                elif kind == "outside":
                    first, size = last + 1 + k, g["cluster"]
                elif kind == "implausible":
                    first, size = 2 + (c + k) % g["clusters"], 0xFFFFFFFF
                else:
                    first, size = 2 + (c + k) % g["clusters"], g["cluster"] * (1 + k % 3)
                cluster += short_entry("IMG_%04d.JPG" % (k + 1), 0x20, first, size)
            f.seek(g["data"] + (c - 2) * g["cluster"])
            f.write(cluster)
            filled += 1
    print("%s: FAT%s, %d clusters of %d bytes, %d real files, %d directory-like clusters of %d entries" %
          (image, "32" if g["fat32"] else "16", g["clusters"], g["cluster"], len(files), filled, slots))


if __name__ == "__main__":
    main()
