#!/usr/bin/env python3
"""lost-root-cards.py OUTDIR

Builds the cards of the lost-root-folder measurements (README "Lost root
folders"), each as NAME.img, as NAME-zero.img with its root folder's first
sector zeroed (the folders are made first, so their entries lie there),
and NAME.files (one line per file: sha256 and path):

  fat32-111  FAT32, 256 MiB, 512-byte clusters: DOCS 30, PHOTOS 20,
             PHOTOS/2023 16, 45 sample files in the root (their real names)
  dcim32     FAT32, 300 MiB, 4 KiB clusters: DCIM/100CANON 25 photos,
             101CANON 20, 102CANON 12, MISC 6, 4 files in the root
  dcim16     FAT16, 32 MiB, 2 KiB clusters: DCIM/100CANON 20 photos,
             101CANON 15, 13 files in the root
  exfat54    exFAT, 64 MiB, 4 KiB clusters: DCIM/100CANON 20, 101CANON 14,
             MISC 6, 14 files in the root (filled here as a driver would:
             contiguous data, entry sets with checksums, bitmap bits; no
             Debian tool writes into exFAT without mounting it)

Every file is a real sample of ../shared/fixtures/samples with a line of its
own appended, so that no two files are alike. Needs mkfs.vfat, mtools,
mkfs.exfat and fsck.exfat.

Count what a scan gave back with lost-root-count.py.
"""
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

samples = sorted(p for p in glob.glob(os.path.join(SAMPLES, "*")) if os.path.isfile(p) and os.path.getsize(p) > 0)
jpgs = [p for p in samples if p.endswith(".jpg")]
others = [p for p in samples if not p.endswith(".jpg")]
counter = [0]


def unique(path):
    counter[0] += 1
    with open(path, "rb") as f:
        return f.read() + b"\n#%d\n" % counter[0]


def run(argv):
    subprocess.run(argv, check=True, env=ENV, stdout=subprocess.DEVNULL)


def named(sources, pattern=None, first=1):
    """(name, source) pairs: the sample's own name, or pattern % number with its extension."""
    return [((pattern % (first + i) + os.path.splitext(s)[1].upper()) if pattern else os.path.basename(s), s)
            for i, s in enumerate(sources)]


def write_list(out, name, files):
    with open(os.path.join(out, name + ".files"), "w") as f:
        for digest, path in files:
            f.write("%s %s\n" % (digest, path))


def zero_copy(out, name, byte):
    image = os.path.join(out, name + ".img")
    zeroed = os.path.join(out, name + "-zero.img")
    run(["cp", "--sparse=always", image, zeroed])
    with open(zeroed, "r+b") as f:
        f.seek(byte)
        f.write(bytes(512))


def fat_card(out, name, mkfs, kibibytes, layout):
    image = os.path.join(out, name + ".img")
    if os.path.exists(image):
        os.remove(image)
    run(mkfs + [image, str(kibibytes)])
    files = []
    # The folders first, as a camera makes DCIM before its first shot: the
    # root's first sector then holds their entries.
    for folder, _ in layout:
        if folder:
            run(["mmd", "-i", image, "::" + folder])
    with tempfile.TemporaryDirectory() as tmp:
        for folder, items in layout:
            for file_name, source in items:
                data = unique(source)
                path = (folder + "/" if folder else "") + file_name
                files.append((hashlib.sha256(data).hexdigest(), path))
                staged = os.path.join(tmp, "f")
                with open(staged, "wb") as f:
                    f.write(data)
                run(["mcopy", "-i", image, staged, "::" + path])
    write_list(out, name, files)
    with open(image, "rb") as f:
        boot = f.read(512)
    bytes_per_sector, per_cluster, reserved, tables = struct.unpack_from("<HBHB", boot, 11)
    fat16_length = struct.unpack_from("<H", boot, 22)[0]
    if fat16_length:
        root = (reserved + tables * fat16_length) * bytes_per_sector
    else:
        fat32_length, root_cluster = struct.unpack_from("<I", boot, 36)[0], struct.unpack_from("<I", boot, 44)[0]
        root = (reserved + tables * fat32_length + (root_cluster - 2) * per_cluster) * bytes_per_sector
    zero_copy(out, name, root)
    print(name, len(files), "files")


def checksum(data, skip=()):
    s = 0
    for i, x in enumerate(data):
        if i not in skip:
            s = ((0x8000 if s & 1 else 0) + (s >> 1) + x) & 0xFFFF
    return s


def entry_set(name, attributes, first, length):
    units = name.encode("utf-16-le")
    name_entries = (len(name) + 14) // 15
    stamp = 44 << 25 | 1 << 21 | 1 << 16  # 2024-01-01
    file_entry = bytearray(32)
    file_entry[0], file_entry[1] = 0x85, 1 + name_entries
    struct.pack_into("<HHIII", file_entry, 2, 0, attributes, stamp, stamp, stamp)
    stream = bytearray(32)
    stream[0], stream[1], stream[3] = 0xC0, 0x03, len(name)  # allocation possible, no FAT chain
    struct.pack_into("<H", stream, 4, checksum(name.upper().encode("utf-16-le")))
    struct.pack_into("<Q", stream, 8, length)
    struct.pack_into("<IQ", stream, 20, first, length)
    entries = [file_entry, stream]
    for k in range(name_entries):
        name_entry = bytearray(32)
        name_entry[0] = 0xC1
        part = units[30 * k:30 * k + 30]
        name_entry[2:2 + len(part)] = part
        entries.append(name_entry)
    struct.pack_into("<H", file_entry, 2, checksum(b"".join(entries), (2, 3)))
    return b"".join(entries)


def exfat_card(out, name):
    image = os.path.join(out, name + ".img")
    with open(image, "wb") as f:
        f.truncate(64 << 20)
    run(["mkfs.exfat", "-c", "4K", image])
    f = open(image, "r+b")
    boot = f.read(512)
    heap, clusters, root = struct.unpack_from("<III", boot, 88)
    sector = 1 << boot[108]
    cluster_size = sector << boot[109]

    def at(c):
        return heap * sector + (c - 2) * cluster_size

    def read(offset, n):
        f.seek(offset)
        return f.read(n)

    def write(offset, data):
        f.seek(offset)
        f.write(data)

    root_bytes = read(at(root), cluster_size)
    bitmap_cluster = next(struct.unpack_from("<I", root_bytes, i + 20)[0]
                          for i in range(0, cluster_size, 32) if root_bytes[i] == 0x81)
    bitmap = bytearray(read(at(bitmap_cluster), (clusters + 7) // 8))

    def allocate(n):
        c = 2
        while any(bitmap[(c + k - 2) // 8] >> ((c + k - 2) % 8) & 1 for k in range(n)):
            c += 1
        for k in range(n):
            bitmap[(c + k - 2) // 8] |= 1 << ((c + k - 2) % 8)
        return c

    def put(directory, data):
        base = at(directory)
        current = read(base, cluster_size)
        i = 0
        while any(current[i:i + 32]):
            i += 32
        assert i + len(data) <= cluster_size, "directory full"
        write(base + i, data)

    def folder(parent, folder_name):
        c = allocate(1)
        write(at(c), bytes(cluster_size))
        put(parent, entry_set(folder_name, 0x10, c, cluster_size))
        return c

    files = []

    def add(directory, prefix, items):
        for file_name, source in items:
            data = unique(source)
            c = allocate((len(data) + cluster_size - 1) // cluster_size)
            write(at(c), data)
            put(directory, entry_set(file_name, 0x20, c, len(data)))
            files.append((hashlib.sha256(data).hexdigest(), prefix + file_name))

    dcim = folder(root, "DCIM")
    misc = folder(root, "MISC")
    add(folder(dcim, "100CANON"), "DCIM/100CANON/", named(jpgs[:20], "IMG_%04d"))
    add(folder(dcim, "101CANON"), "DCIM/101CANON/", named(jpgs[20:34], "IMG_%04d", 21))
    add(misc, "MISC/", named(others[:6]))
    add(root, "", named(others[10:24]))
    write(at(bitmap_cluster), bytes(bitmap))
    f.close()
    subprocess.run(["fsck.exfat", "-n", image], check=True, stdout=subprocess.DEVNULL)
    write_list(out, name, files)
    zero_copy(out, name, at(root))
    print(name, len(files), "files")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    fat_card(out, "fat32-111", ["mkfs.vfat", "-C", "-F", "32"], 256 * 1024,
             [("", named(others[:45])), ("DOCS", named(others[45:75])), ("PHOTOS", named(jpgs[:20])),
              ("PHOTOS/2023", named(jpgs[20:36]))])
    photos = jpgs * 2
    fat_card(out, "dcim32", ["mkfs.vfat", "-C", "-F", "32", "-s", "8"], 300 * 1024,
             [("", named(others[:4])), ("DCIM", []), ("DCIM/100CANON", named(photos[:25], "IMG_%04d")),
              ("DCIM/101CANON", named(photos[25:45], "IMG_%04d", 26)),
              ("DCIM/102CANON", named(photos[45:57], "IMG_%04d", 46)), ("MISC", named(others[4:10]))])
    fat_card(out, "dcim16", ["mkfs.vfat", "-C", "-F", "16", "-s", "4"], 32 * 1024,
             [("", named(others[10:23])), ("DCIM", []), ("DCIM/100CANON", named(jpgs[:20], "IMG_%04d")),
              ("DCIM/101CANON", named(jpgs[20:35], "IMG_%04d", 21))])
    exfat_card(out, "exfat54")


if __name__ == "__main__":
    main()
