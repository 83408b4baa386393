#!/usr/bin/env python3
"""make-million-files.py IMAGE [--files N] [--fs fat32|exfat] [--per-folder N]
                         [--cluster BYTES] [--seed N] [--listing FILE]
                         [--from FOLDER] [--size-mib N]

Writes a FAT32 or exFAT volume image holding N small files (default
1,000,000) in folders of --per-folder files (default 1000) below the root
("Album 0000/Photo 0000000.jpg", "Album 0000/Note 0000001.txt", ...), laid
out directly: boot sector(s), FATs, the allocation bitmap and up-case table
of exFAT, folders with long-name (FAT32) or name entries (exFAT) and the
files' clusters are all written here, one sequential pass over the data, so
a million files take seconds, not a tool run per file.

Every file is contiguous. Two kinds, alternating at random:
  photo  one of the small real JPEG samples of ../shared/fixtures/samples
         (at most 15 KiB), a comment segment with the file's number put
         after its SOI marker: a whole JPEG, different from every other;
  note   1 to 16 KiB (sizes spread evenly on a log scale) of real English
         text (/usr/share/common-licenses), headed by the file's number.
Sizes therefore run from a few hundred bytes to 16 KiB.

--from FOLDER lays out the files and folders below FOLDER instead (sorted by
name, each file contiguous), e.g. a camera card's files on exFAT; --size-mib
makes the volume at least that large (the rest free). --listing FILE writes
one line per file: "sha256 size path" (path below the volume's root), to
check a recovery against. Checks: fsck.vfat -n IMAGE, fsck.exfat -n IMAGE.
"""
import argparse
import array
import hashlib
import math
import os
import random
import struct
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLES = os.path.join(ROOT, "..", "shared", "fixtures", "samples")
TEXTS = ("/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/GPL-2",
         "/usr/share/common-licenses/LGPL-2.1", "/usr/share/common-licenses/Apache-2.0")
SECTOR = 512
# 14 July 2026, 10:00:00, as FAT stores it (date, time) and as exFAT does.
FAT_DATE = ((2026 - 1980) << 9) | (7 << 5) | 14
FAT_TIME = 10 << 11
EXFAT_STAMP = (FAT_DATE << 16) | FAT_TIME


def photo_pool():
    pool = []
    for name in sorted(os.listdir(SAMPLES)):
        if not name.lower().endswith(".jpg"):
            continue
        data = open(os.path.join(SAMPLES, name), "rb").read()
        if data[:2] == b"\xff\xd8" and len(data) <= 15 * 1024:
            pool.append(data)
    if not pool:
        sys.exit("no JPEG sample of at most 15 KiB in " + SAMPLES)
    return pool


def text_pool():
    text = b""
    for path in TEXTS:
        if os.path.exists(path):
            text += open(path, "rb").read()
    if len(text) < 32 * 1024:
        rng = random.Random(7)
        words = [b"holiday", b"photo", b"beach", b"summer", b"family", b"camera", b"light", b"the", b"and"]
        text += b" ".join(rng.choice(words) for _ in range(8000))
    while len(text) < 48 * 1024:
        text += text
    return text


class Plan:
    """Which file each number is, drawn again identically on each pass."""

    def __init__(self, seed, photos, text):
        self.seed, self.photos, self.text = seed, photos, text

    def folder(self, index, first, count):
        """[(number, kind, a, size)] for the files of folder index."""
        rng = random.Random(self.seed * 1000003 + index)
        files = []
        for number in range(first, first + count):
            if rng.random() < 0.5:
                a = rng.randrange(len(self.photos))
                files.append((number, "photo", a, len(self.photos[a]) + 4 + len(self.comment(number))))
            else:
                size = int(math.exp(rng.uniform(math.log(1024), math.log(16 * 1024))))
                files.append((number, "note", rng.randrange(len(self.text) - size), size))
        return files

    @staticmethod
    def comment(number):
        return b"VX5 million-file bench, file %07d" % number

    def content(self, number, kind, a, size):
        if kind == "photo":
            comment = self.comment(number)
            return b"\xff\xd8\xff\xfe" + struct.pack(">H", len(comment) + 2) + comment + self.photos[a][2:]
        head = b"Note %07d\n" % number
        return head + self.text[a:a + size - len(head)]

    @staticmethod
    def name(number, kind):
        return ("Photo %07d.jpg" if kind == "photo" else "Note %07d.txt") % number


def folder_name(index):
    return "Album %04d" % index


def clusters_for(size, cluster):
    return max(1, (size + cluster - 1) // cluster)


def file_clusters(size, cluster):
    """An empty file takes no cluster."""
    return (size + cluster - 1) // cluster


# ---------------------------------------------------------------- FAT32


def lfn_checksum(short):
    total = 0
    for c in short:
        total = (((total & 1) << 7) + (total >> 1) + c) & 0xFF
    return total


def fat_entries(long_name, short, attr, cluster, size):
    """The long-name entries and the short entry of one name."""
    units = long_name.encode("utf-16-le")
    chars = [units[i:i + 2] for i in range(0, len(units), 2)]
    count = (len(chars) + 12) // 13
    padded = chars + ([b"\x00\x00"] if len(chars) % 13 else [])
    padded += [b"\xff\xff"] * (count * 13 - len(padded))
    checksum = lfn_checksum(short)
    out = []
    for ordinal in range(count, 0, -1):
        part = padded[(ordinal - 1) * 13:ordinal * 13]
        out.append(bytes([ordinal | (0x40 if ordinal == count else 0)]) + b"".join(part[0:5]) +
                   bytes([0x0F, 0, checksum]) + b"".join(part[5:11]) + b"\x00\x00" + b"".join(part[11:13]))
    out.append(short_entry(short, attr, cluster, size))
    return b"".join(out)


def short_entry(short, attr, cluster, size):
    return struct.pack("<11sBBBHHHHHHHI", short, attr, 0, 0, FAT_TIME, FAT_DATE, FAT_DATE, cluster >> 16,
                       FAT_TIME, FAT_DATE, cluster & 0xFFFF, size)


def fat_name_bytes(long_name):
    """Bytes of the entries of one long name (2 to 3 entries here)."""
    return 32 * ((len(long_name) + 12) // 13 + 1)


# ---------------------------------------------------------------- exFAT


def upcase_table():
    """The up-case table in its compressed form (a run of letters mapped to
    themselves written as FFFF and the run's length): ASCII and Latin-1
    letters map to capitals, everything else to itself. Answers its bytes
    and the whole mapping."""
    mapping = array.array("H", range(0x10000))
    for c in range(ord("a"), ord("z") + 1):
        mapping[c] = c - 32
    for c in range(0xE0, 0xFF):
        if c != 0xF7:
            mapping[c] = c - 32
    mapping[0xFF] = 0x178
    words = []
    c = 0
    while c < 0x10000:
        run = c
        while run < 0x10000 and mapping[run] == run:
            run += 1
        if run - c > 2:
            words += [0xFFFF, run - c]
            c = run
        else:
            words.append(mapping[c])
            c += 1
    return struct.pack("<%dH" % len(words), *words), mapping


def rotate32(data, checksum=0, skip=()):
    for i, b in enumerate(data):
        if i in skip:
            continue
        checksum = (((checksum >> 1) | (checksum << 31)) + b) & 0xFFFFFFFF
    return checksum


# The 16-bit right rotation, looked up: a million entry sets are summed here.
ROTATE16 = [((x >> 1) | (x << 15)) & 0xFFFF for x in range(0x10000)]


def rotate16(data, checksum=0, skip=()):
    rot = ROTATE16
    if skip:
        data = bytes(b for i, b in enumerate(data) if i not in skip)
    for b in data:
        checksum = (rot[checksum] + b) & 0xFFFF
    return checksum


def exfat_name_hash(name, table):
    return rotate16("".join(chr(table[ord(c)]) for c in name).encode("utf-16-le"))


def exfat_set(name, attr, cluster, size, table, contiguous=True):
    """A file's entry set: file, stream extension, names."""
    units = name.encode("utf-16-le")
    names = (len(name) + 14) // 15
    stream = struct.pack("<BBBBHHQIIQ", 0xC0, 0x01 | (0x02 if contiguous else 0), 0, len(name),
                         exfat_name_hash(name, table), 0, size, 0, cluster, size)
    parts = [stream]
    for i in range(names):
        chunk = units[i * 30:(i + 1) * 30]
        parts.append(b"\xc1\x00" + chunk + b"\x00" * (30 - len(chunk)))
    primary = struct.pack("<BBHHHIIIBBBBB7s", 0x85, names + 1, 0, attr, 0, EXFAT_STAMP, EXFAT_STAMP, EXFAT_STAMP,
                          0, 0, 0, 0, 0, b"\x00" * 7)
    entries = primary + b"".join(parts)
    checksum = rotate16(entries, skip=(2, 3))
    return entries[:2] + struct.pack("<H", checksum) + entries[4:]


def exfat_set_bytes(name):
    return 32 * (2 + (len(name) + 14) // 15)


# ---------------------------------------------------------------- layout


class Folder:
    """One folder of the volume: its name, its subfolders (indices into the
    folder list, in preorder) and its files, given by a function so that a
    million files are drawn folder by folder, never held at once. A file is
    (name, size, content function)."""

    def __init__(self, name, parent, files):
        self.name, self.parent, self.files, self.children = name, parent, files, []


def generated_folders(args, plan):
    folders = [Folder("", None, lambda: [])]
    count = (args.files + args.per_folder - 1) // args.per_folder

    def files_of(index):
        def listed():
            first = index * args.per_folder
            return [(plan.name(n, k), size, (lambda n=n, k=k, a=a, size=size: plan.content(n, k, a, size)))
                    for n, k, a, size in plan.folder(index, first, min(args.per_folder, args.files - first))]
        return listed

    for index in range(count):
        folders[0].children.append(len(folders))
        folders.append(Folder(folder_name(index), 0, files_of(index)))
    return folders


def copied_folders(source):
    """The folders and files below source, sorted by name, as they are."""
    folders = []

    def walk(path, name, parent):
        index = len(folders)
        entries = sorted(os.scandir(path), key=lambda e: e.name)
        files = [(e.name, e.stat().st_size, (lambda p=e.path: open(p, "rb").read()))
                 for e in entries if e.is_file(follow_symlinks=False)]
        folders.append(Folder(name, parent, lambda files=files: files))
        for e in entries:
            if e.is_dir(follow_symlinks=False):
                folders[index].children.append(walk(e.path, e.name, index))
        return index

    walk(source, "", None)
    return folders


def main():
    parser = argparse.ArgumentParser(description="Writes a FAT32 or exFAT image of many small files.")
    parser.add_argument("image")
    parser.add_argument("--files", type=int, default=1000000)
    parser.add_argument("--fs", choices=("fat32", "exfat"), default="fat32")
    parser.add_argument("--per-folder", type=int, default=1000)
    parser.add_argument("--cluster", type=int, default=4096)
    parser.add_argument("--seed", type=int, default=20261218)
    parser.add_argument("--listing")
    parser.add_argument("--from", dest="source", help="lay out the files and folders of this folder instead")
    parser.add_argument("--size-mib", type=int, default=0, help="the volume's size at least (default: 2%% free)")
    args = parser.parse_args()
    cluster = args.cluster
    if cluster < SECTOR or cluster & (cluster - 1) or cluster > 32 * 1024 * (32 if args.fs == "exfat" else 1):
        sys.exit("--cluster: a power of two from 512")
    if args.files < 1 or args.per_folder < 1:
        sys.exit("--files and --per-folder take at least 1")
    if os.path.exists(args.image):
        sys.exit(args.image + " exists")
    started = time.monotonic()
    exfat = args.fs == "exfat"
    if args.source:
        folders = copied_folders(args.source)
    else:
        folders = generated_folders(args, Plan(args.seed, photo_pool(), text_pool()))
    if exfat:
        upcase, table = upcase_table()

    def entry_bytes(name):
        return exfat_set_bytes(name) if exfat else fat_name_bytes(name)

    # Pass 1: each folder's clusters (its own, then its files'), in preorder;
    # the root first, then (exFAT) the up-case table.
    dir_clusters = []
    for index, folder in enumerate(folders):
        size = sum(entry_bytes(name) for name, _, _ in folder.files())
        size += sum(entry_bytes(folders[c].name) for c in folder.children)
        if index == 0:
            size += 3 * 32 if exfat else 32
        elif not exfat:
            size += 64
        dir_clusters.append(clusters_for(size + 32, cluster))
    first_cluster = [0] * len(folders)
    first_cluster[0] = 2
    next_cluster = 2 + dir_clusters[0]
    if exfat:
        upcase_first = next_cluster
        next_cluster += clusters_for(len(upcase), cluster)
    file_count = used_bytes = 0
    for index, folder in enumerate(folders):
        if index:
            first_cluster[index] = next_cluster
            next_cluster += dir_clusters[index]
        for _, size, _ in folder.files():
            next_cluster += file_clusters(size, cluster)
            used_bytes += size
            file_count += 1
    data_end = next_cluster
    # 2% free clusters behind the data; FAT32 needs at least 65525 clusters.
    count = (data_end - 2) + (data_end - 2) // 50 + 64
    count = max(count, args.size_mib * 1024 * 1024 // cluster - 1024)
    if exfat:
        bitmap_first = data_end
        bitmap_clusters = clusters_for((count + 7) // 8, cluster)
        count += bitmap_clusters
        bitmap_clusters = clusters_for((count + 7) // 8, cluster)
        used_end = bitmap_first + bitmap_clusters
    else:
        count = max(count, 65600)
        used_end = data_end
    spc = cluster // SECTOR
    fat_bytes = (count + 2) * 4
    if exfat:
        fat_offset = 128
        fat_length = (fat_bytes + SECTOR - 1) // SECTOR
        heap = (fat_offset + fat_length + spc - 1) // spc * spc
        total_sectors = heap + count * spc
    else:
        reserved = 32
        fat_length = (fat_bytes + SECTOR - 1) // SECTOR
        heap = reserved + 2 * fat_length
        # The data region starts on a cluster boundary, as mkfs.vfat lays it.
        pad = (-heap) % spc
        reserved += pad
        heap += pad
        total_sectors = heap + count * spc
    heap_bytes = heap * SECTOR

    def at(c):
        return heap_bytes + (c - 2) * cluster

    fat = array.array("I", bytes(4 * (count + 2)))
    end_mark = 0xFFFFFFFF if exfat else 0x0FFFFFFF
    fat[0] = 0xFFFFFFF8 if exfat else 0x0FFFFFF8
    fat[1] = 0xFFFFFFFF if exfat else 0x0FFFFFFF

    def chain(first, n):
        if n > 1:
            fat[first:first + n - 1] = array.array("I", range(first + 1, first + n))
        fat[first + n - 1] = end_mark

    def path_of(index):
        parts = []
        while index:
            parts.append(folders[index].name)
            index = folders[index].parent
        return "/".join(reversed(parts))

    listing = open(args.listing, "w") if args.listing else None
    number = 0
    with open(args.image + ".part", "wb") as out:
        out.truncate(total_sectors * SECTOR)
        # Pass 2: each folder, then its files, in one sequential write; the
        # root's own clusters come first and are written at the end.
        out.seek(at(first_cluster[1]) if len(folders) > 1 else at(data_end))
        root_files_at = at(upcase_first + clusters_for(len(upcase), cluster)) if exfat else at(2 + dir_clusters[0])
        for index, folder in enumerate(folders):
            here = first_cluster[index]
            c = here + dir_clusters[index] if index else (root_files_at - heap_bytes) // cluster + 2
            if index == 0:
                out.seek(root_files_at)
            assert out.tell() == (at(c) if index == 0 else at(here))
            if index == 0:
                entries = []
            elif exfat:
                entries = []
            else:
                entries = [short_entry(b".          ", 0x10, here, 0),
                           short_entry(b"..         ", 0x10, first_cluster[folder.parent] if folder.parent else 0, 0)]
            blobs = []
            prefix = path_of(index)
            for name, size, content in folder.files():
                data = content()
                assert len(data) == size
                n = file_clusters(size, cluster)
                number += 1
                if exfat:
                    entries.append(exfat_set(name, 0x20, c if size else 0, size, table, contiguous=size > 0))
                else:
                    short = b"F%07d" % number + (os.path.splitext(name)[1][1:4].upper().encode("ascii", "replace")
                                                  .ljust(3) if "." in name else b"   ")
                    entries.append(fat_entries(name, short, 0x20, c if size else 0, size))
                    if size:
                        chain(c, n)
                blobs.append(data + bytes(n * cluster - size))
                if listing:
                    listing.write("%s %d %s\n" % (hashlib.sha256(data).hexdigest(), size,
                                                  (prefix + "/" if prefix else "") + name))
                c += n
            for child in folder.children:
                if exfat:
                    entries.append(exfat_set(folders[child].name, 0x10, first_cluster[child],
                                             dir_clusters[child] * cluster, table))
                else:
                    entries.append(fat_entries(folders[child].name, b"D%07d   " % child, 0x10, first_cluster[child], 0))
            if index == 0:
                root_entries = entries
                out.write(b"".join(blobs))
                if len(folders) > 1:
                    out.seek(at(first_cluster[1]))
                continue
            if not exfat:
                chain(here, dir_clusters[index])
            directory = b"".join(entries)
            assert len(directory) <= dir_clusters[index] * cluster
            out.write(directory + bytes(dir_clusters[index] * cluster - len(directory)))
            out.write(b"".join(blobs))
        # The root folder.
        if exfat:
            label = "MILLION".encode("utf-16-le")
            head = [struct.pack("<BB22s8s", 0x83, 7, label, b""),
                    struct.pack("<BB18sIQ", 0x81, 0, b"", bitmap_first, (count + 7) // 8),
                    struct.pack("<B3sI12sIQ", 0x82, b"", rotate32(upcase), b"", upcase_first, len(upcase))]
        else:
            head = [struct.pack("<11sB20s", b"MILLION    ", 0x08, b"")]
        directory = b"".join(head + root_entries)
        assert len(directory) <= dir_clusters[0] * cluster
        out.seek(at(2))
        out.write(directory)
        chain(2, dir_clusters[0])
        root_first = 2
        if exfat:
            out.seek(at(upcase_first))
            out.write(upcase)
            chain(upcase_first, clusters_for(len(upcase), cluster))
            chain(bitmap_first, bitmap_clusters)
            bitmap = bytearray((count + 7) // 8)
            used = used_end - 2
            bitmap[:used // 8] = b"\xff" * (used // 8)
            if used % 8:
                bitmap[used // 8] = (1 << (used % 8)) - 1
            out.seek(at(bitmap_first))
            out.write(bitmap)
        # Tables and boot sectors.
        if sys.byteorder != "little":
            fat.byteswap()
        fat_data = fat.tobytes()
        serial = (args.seed * 2654435761) & 0xFFFFFFFF
        if exfat:
            out.seek(fat_offset * SECTOR)
            out.write(fat_data)
            boot = bytearray(SECTOR)
            boot[0:3] = b"\xeb\x76\x90"
            boot[3:11] = b"EXFAT   "
            struct.pack_into("<QQIIIIIIHHBBBBB", boot, 64, 0, total_sectors, fat_offset, fat_length, heap, count,
                             root_first, serial, 0x0100, 0, 9, spc.bit_length() - 1, 1, 0x80,
                             min(100, (used_end - 2) * 100 // count))
            boot[510:512] = b"\x55\xaa"
            region = bytearray(boot)
            for _ in range(8):
                extended = bytearray(SECTOR)
                extended[508:512] = b"\x00\x00\x55\xaa"
                region += extended
            region += bytes(2 * SECTOR)
            checksum = rotate32(region, skip=(106, 107, 112))
            region += struct.pack("<I", checksum) * (SECTOR // 4)
            out.seek(0)
            out.write(region)
            out.write(region)
        else:
            for copy in range(2):
                out.seek((reserved + copy * fat_length) * SECTOR)
                out.write(fat_data)
            boot = bytearray(SECTOR)
            boot[0:3] = b"\xeb\x58\x90"
            boot[3:11] = b"VX5BENCH"
            struct.pack_into("<HBHBHHBHHHII", boot, 11, SECTOR, spc, reserved, 2, 0, 0, 0xF8, 0, 32, 64, 0,
                             total_sectors)
            struct.pack_into("<IHHIHH12sBBBI11s8s", boot, 36, fat_length, 0, 0, root_first, 1, 6, b"", 0x80, 0,
                             0x29, serial, b"MILLION    ", b"FAT32   ")
            boot[510:512] = b"\x55\xaa"
            info = bytearray(SECTOR)
            struct.pack_into("<I", info, 0, 0x41615252)
            struct.pack_into("<IIII", info, 484, 0x61417272, count + 2 - used_end, used_end, 0)
            info[508:512] = b"\x00\x00\x55\xaa"
            for base in (0, 6):
                out.seek(base * SECTOR)
                out.write(boot + info)
                out.seek((base + 2) * SECTOR)
                tail = bytearray(SECTOR)
                tail[510:512] = b"\x55\xaa"
                out.write(tail)
    if listing:
        listing.close()
    os.rename(args.image + ".part", args.image)
    print("%s: %s, %d files of %d bytes in %d folders, %d clusters of %d bytes (%d used), %.1f s" %
          (args.image, args.fs, file_count, used_bytes, len(folders) - 1, count, cluster, used_end - 2,
           time.monotonic() - started))


if __name__ == "__main__":
    sys.exit(main())
