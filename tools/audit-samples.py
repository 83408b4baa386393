#!/usr/bin/env python3
"""audit-samples.py [--scan BIN] [--samples DIR] [--work DIR] [--seed N] [--cluster-sectors N] [--defrag] [--keep] [--markdown]

Recall audit of the content scan over every real sample file: lays each
sample (a) at a sector start between random bytes of a raw image and (b) on
a FAT32 volume made with mkfs.vfat and mtools (every third file, from the
second, deleted again), scans both images with bench/vx5-scan, locates each
file written in the image and tells, per sample, what became of it:

  exact       a file of the sample's bytes, byte for byte, starting at it
  size N      a file starting at the sample, N bytes long instead
  missed      nothing starts at the sample ("in EXT": a file found earlier
              covers it)
  and the extension(s) of the file(s) found there (the type written).

Each sample is also scanned alone, between 64 KiB of random bytes, so that
what a neighbour does cannot hide or change what its own type finds.

For (b) it also runs the file-system scan (--fs 0) and says whether every
sample, deleted or not, comes out byte-exact by its directory entry.

The raw image: 16 random sectors, then each sample (sorted by name) at a
sector start followed by 1-8 random sectors. Types sized until the next file
end where the next sample begins. All work files go under --work (default
build/sample-audit) and are removed at the end unless --keep is given.
"""

import argparse
import hashlib
import os
import random
import shutil
import subprocess
import sys

SECTOR = 512
ALONE_MARGIN = 64 * 1024


def sectors(n):
    return (n + SECTOR - 1) // SECTOR * SECTOR


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def build_raw(samples, path, rng):
    layout = []
    with open(path, "wb") as out:
        pos = 16 * SECTOR
        out.write(rng.randbytes(pos))
        for name, data in samples:
            layout.append((name, pos))
            out.write(data)
            pos += len(data)
            gap = sectors(pos) - pos + rng.randint(1, 8) * SECTOR
            out.write(rng.randbytes(gap))
            pos += gap
    return layout


def scan_alone(binary, samples, work, rng, extra):
    """Each sample alone at a sector start between 64 KiB of random bytes."""
    rows = {}
    image = os.path.join(work, "alone.img")
    out = os.path.join(work, "alone-out")
    for name, data in samples:
        with open(image, "wb") as f:
            f.write(rng.randbytes(ALONE_MARGIN) + data + rng.randbytes(sectors(len(data)) - len(data) + ALONE_MARGIN))
        scan(binary, image, out, extra)
        placed = place_found(open(image, "rb").read(), found_files(out))
        rows.update(classify([(name, data)], [(name, ALONE_MARGIN)], placed))
    return rows


def build_fat(samples, path, work, cluster_sectors):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", LC_ALL="C.UTF-8", TZ="UTC")
    cluster = cluster_sectors * SECTOR
    total = sum((len(d) + cluster - 1) // cluster * cluster for _, d in samples)
    # FAT32 wants at least 65525 clusters.
    kib = max(65536 * cluster // 1024 + 2048, (total * 2) // 1024 + 8192)
    if os.path.exists(path):
        os.remove(path)
    run(["mkfs.vfat", "-F", "32", "-s", str(cluster_sectors), "-n", "VX5AUDIT", "-C", path, str(kib)], env=env)
    staged = os.path.join(work, "staged")
    os.makedirs(staged, exist_ok=True)
    short = []
    for n, (name, data) in enumerate(samples):
        # Short names keep mtools from making long-name entries that differ
        # from run to run; the sample's own name is in the table.
        s = "F%03d.BIN" % n
        with open(os.path.join(staged, s), "wb") as f:
            f.write(data)
        run(["mcopy", "-i", path, os.path.join(staged, s), "::/" + s], env=env)
        short.append(s)
    deleted = set()
    for n in range(1, len(samples), 3):
        run(["mdel", "-i", path, "::/" + short[n]], env=env)
        deleted.add(samples[n][0])
    shutil.rmtree(staged)
    # A fresh volume stores each file contiguously from a cluster start.
    image = open(path, "rb").read()
    layout = []
    for name, data in samples:
        at = locate(image, data[:4096] if len(data) > 4096 else data, data)
        layout.append((name, at))
    return layout, deleted


def locate(image, probe, data):
    at = image.find(probe)
    while at >= 0:
        if at % SECTOR == 0 and image[at:at + len(data)] == data:
            return at
        at = image.find(probe, at + 1)
    return -1


def scan(binary, image, out, extra):
    if os.path.exists(out):
        shutil.rmtree(out)
    r = subprocess.run([binary, image, out] + extra, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        sys.exit("vx5-scan failed (%d): %s" % (r.returncode, r.stderr))
    # Warnings are logged to stdout too: the summary is the line "files ...".
    return next((l for l in r.stdout.splitlines() if l.startswith("files ")), "")


def found_files(out):
    files = []
    for root, _, names in os.walk(out):
        for n in sorted(names):
            p = os.path.join(root, n)
            files.append((os.path.relpath(p, out), open(p, "rb").read()))
    return files


def place_found(image, files):
    """Every sector start where each found file's bytes lie in the image."""
    placed = []
    for name, data in files:
        if not data:
            continue
        probe = data[:4096]
        at = image.find(probe)
        while at >= 0:
            if at % SECTOR == 0 and image[at:at + len(data)] == data:
                placed.append((at, len(data), os.path.splitext(name)[1].lstrip(".")))
            at = image.find(probe, at + 1)
    return placed


def classify(samples, layout, placed):
    rows = {}
    starts = {}
    for at, size, ext in placed:
        starts.setdefault(at, []).append((size, ext))
    for (name, data), (_, at) in zip(samples, layout):
        here = starts.get(at, [])
        exts = sorted({e for _, e in here})
        if any(size == len(data) for size, _ in here):
            exact_exts = sorted({e for s, e in here if s == len(data)})
            rows[name] = ("exact", exact_exts)
        elif here:
            sizes = sorted({s for s, _ in here})
            rows[name] = ("size " + "/".join(str(s) for s in sizes), exts)
        else:
            # Nothing starts here; name the types of files found around it.
            cover = sorted({e for a, s, e in placed if a < at < a + s})
            rows[name] = ("missed", ["in " + e for e in cover])
    return rows


def fs_check(samples, out):
    got = {hashlib.sha256(d).hexdigest() for _, d in found_files(out)}
    return {name: hashlib.sha256(data).hexdigest() in got for name, data in samples}


def main():
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--scan", default=os.path.join(repo, "build", "bench", "vx5-scan"))
    ap.add_argument("--samples", default=os.path.normpath(os.path.join(repo, "..", "shared", "fixtures", "samples")))
    ap.add_argument("--work", default=os.path.join(repo, "build", "sample-audit"))
    ap.add_argument("--seed", type=int, default=20261214)
    ap.add_argument("--cluster-sectors", type=int, default=1, help="sectors per cluster of the FAT32 volume")
    ap.add_argument("--defrag", action="store_true", help="content scans with reassembly on, as the application's default")
    ap.add_argument("--keep", action="store_true", help="keep the images and output folders")
    ap.add_argument("--markdown", action="store_true", help="print a Markdown table")
    args = ap.parse_args()

    if not os.access(args.scan, os.X_OK):
        sys.exit("no %s: cmake --build build --target vx5-scan" % args.scan)
    if not os.path.isdir(args.samples):
        sys.exit("no samples folder %s" % args.samples)
    names = sorted(os.listdir(args.samples))
    samples = [(n, open(os.path.join(args.samples, n), "rb").read()) for n in names]
    os.makedirs(args.work, exist_ok=True)
    rng = random.Random(args.seed)

    raw = os.path.join(args.work, "raw.img")
    raw_layout = build_raw(samples, raw, rng)
    extra = ["--defrag"] if args.defrag else []
    raw_line = scan(args.scan, raw, os.path.join(args.work, "raw-out"), extra)
    raw_rows = classify(samples, raw_layout, place_found(open(raw, "rb").read(),
                                                          found_files(os.path.join(args.work, "raw-out"))))

    alone_rows = scan_alone(args.scan, samples, args.work, rng, extra)

    fat = os.path.join(args.work, "fat32.img")
    fat_layout, deleted = build_fat(samples, fat, args.work, args.cluster_sectors)
    fat_line = scan(args.scan, fat, os.path.join(args.work, "fat-out"), extra)
    fat_rows = classify(samples, fat_layout, place_found(open(fat, "rb").read(),
                                                          found_files(os.path.join(args.work, "fat-out"))))
    fs_line = scan(args.scan, fat, os.path.join(args.work, "fs-out"), ["--fs", "0"])
    fs_rows = fs_check(samples, os.path.join(args.work, "fs-out"))

    def cell(row):
        state, exts = row
        return state + (" (" + ",".join(exts) + ")" if exts else "")

    counts = {}
    if args.markdown:
        print("| sample | bytes | raw image | alone | FAT32 volume | file system |")
        print("|---|---|---|---|---|---|")
    for name, data in samples:
        r, a, f = raw_rows[name], alone_rows[name], fat_rows[name]
        for key, row in (("raw", r), ("alone", a), ("fat", f)):
            state = row[0].split()[0]
            counts[(key, state)] = counts.get((key, state), 0) + 1
        fs = ("exact" if fs_rows[name] else "MISSED") + (", deleted" if name in deleted else "")
        if args.markdown:
            print("| %s | %d | %s | %s | %s | %s |" % (name, len(data), cell(r), cell(a), cell(f), fs))
        else:
            print("%-38s %6d  %-24s %-24s %-24s %s" % (name, len(data), cell(r), cell(a), cell(f), fs))
    print()
    print("raw image: " + raw_line)
    print("FAT32 volume, content scan: " + fat_line)
    print("FAT32 volume, file-system scan: " + fs_line)
    for key in ("raw", "alone", "fat"):
        print(key + ": " + ", ".join("%s %d" % (s, counts.get((key, s), 0))
                                     for s in ("exact", "size", "missed")))
    print("file system: exact %d of %d" % (sum(fs_rows.values()), len(samples)))
    if not args.keep:
        shutil.rmtree(args.work)


if __name__ == "__main__":
    main()
