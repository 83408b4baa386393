#!/usr/bin/env python3
"""ntfs-image.py VX5-RECOVER OUTDIR [--runs N] [--keep] [--reuse] [--damage WHAT]

The NTFS measurement of bench/README.md "A Windows external drive (NTFS)".
Builds OUTDIR/ntfs4g.img as Windows lays out an external drive: a 4 GiB GPT
disk (sfdisk) with the 16 MiB Microsoft reserved partition first and one
NTFS partition behind it (mkntfs -c 4096 on a loop device over the
partition), filled through an ntfs-3g FUSE mount:

  photos and documents  real files of ../shared/fixtures/samples, and
                        4000x3000 JPEGs made by ffmpeg
  movies                made by ffmpeg, written 64 KiB at a time while
                        other movies and a growing log file are written
                        too, on a volume whose free space is only 1 MiB
                        holes, so each lies in several runs
  13 resident files     under 600 bytes: NTFS keeps them in the MFT record
  14 Unicode names      among the photos and documents

Before them the volume is filled with 1 MiB files and every other one of
them, in the order of their clusters, deleted: ntfs-3g keeps a file in one
run while a free extent holds it, so only a volume with small holes left
makes it split the files as a used disk does. The rest of the filler is
deleted after the files are written and its records and clusters wiped
(ntfswipe), as years of use leave no trace of the first files; the image's
zeros are made holes again (fallocate --dig-holes). OUTDIR/fragments.tsv
gives each file's runs (FIBMAP through the mount).

Then a third of the files deleted, and after a new mount later files
written, which take freed MFT records and clusters. OUTDIR/manifest.tsv
lists every file: name, sha256, state (live or deleted; which deleted files
the later ones overwrote is not worked out).

Then in one run, each tool N times (default 3; the median time is given):
  tsk_recover -e -o SECTOR   (The Sleuth Kit: every named file, deleted too)
  photorec /cmd IMAGE 2,search   (PhotoRec told to scan the NTFS partition)
  vx5-recover IMAGE OUT      (default options)
(--reuse: the image and manifest OUTDIR holds from an earlier run) and
scores each output by content: exact = manifest files whose sha256 some
output file has; named = those found under their own name. Needs root (loop
device, FUSE mount), sfdisk, mkntfs, ntfs-3g, ntfswipe, ffmpeg, fallocate,
tsk_recover, photorec.

--damage WHAT (a comma list) measures a damaged copy instead,
OUTDIR/ntfs4g-damaged.img, the image with these sectors zeroed, as a
failing disk or a mistaken format leaves it:
  boot     the volume's boot sector
  backup   the backup boot sector at the volume's end
  mft0     $MFT's record 0 (the $MFT's own runs)
  mirror0  record 0's copy in $MFTMirr
e.g. --damage boot,mft0 (the backup boot sector and the mirror still there)
or --damage boot,backup,mft0,mirror0 (every copy lost: the records are
found by their signature).
"""
import fcntl
import hashlib
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = os.path.join(HERE, "..", "..", "shared", "fixtures", "samples")
MSR = "E3C9E316-0B5C-4DB8-817D-F92DF00215AE"
BASIC = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"
DISK = 4 << 30
FIBMAP = 1  # linux/fs.h
NTFS_START = 34816  # sectors: after the reserved partition, 1 MiB aligned
PHOTOS = (".jpg", ".png", ".tif", ".bmp", ".gif", ".cr2", ".nef", ".dng", ".heic", ".webp", ".orf", ".arw")
DOCUMENTS = (".pdf", ".docx", ".xlsx", ".pptx", ".odt", ".doc", ".rtf", ".zip")
UNICODE = ["Ferien Straße", "été à Noël", "日本の旅", "Москва", "Ελλάδα", "naïve café", "ÆØÅ fjord",
           "κόσμε", "İstanbul", "Zürich Sée", "北京 2026", "Łódź", "São Paulo", "ünïcödé"]


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def make_movies(tmp, count, rng):
    movies = []
    for i in range(count):
        path = os.path.join(tmp, "movie%02d.mp4" % i)
        seconds = 4 + rng.randrange(6)
        run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=%d" % seconds,
             "-f", "lavfi", "-i", "sine=frequency=%d:duration=%d" % (300 + 40 * i, seconds),
             # Noise keeps the encoder at its bit rate, as a camera's grain does.
             "-vf", "noise=alls=30:allf=t+u", "-c:v", "libx264", "-b:v", "3M", "-maxrate", "3M", "-bufsize", "1M",
             "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path])
        movies.append(path)
    return movies


def make_photos(tmp, count, first, rng):
    """Camera-sized JPEGs (4000x3000), each a different frame."""
    photos = []
    for i in range(first, first + count):
        path = os.path.join(tmp, "IMG_%04d.JPG" % i)
        run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "testsrc2=size=4000x3000:rate=1:duration=%d" % (i + 1), "-vf", "select=eq(n\\,%d)" % i, "-frames:v", "1",
             "-q:v", str(2 + rng.randrange(4)), path])
        photos.append(path)
    return photos


def write_interleaved(sources, mount, log_name, rng):
    """Writes the sources 64 KiB at a time in turn, with a log file growing
    between them: the file system hands each the next free clusters, so
    every file lies in many pieces."""
    outs = [(open(src, "rb"), open(os.path.join(mount, name), "wb")) for src, name in sources]
    log = open(os.path.join(mount, log_name), "wb")
    live = list(range(len(outs)))
    while live:
        for i in list(live):
            piece = outs[i][0].read(64 * 1024)
            if not piece:
                live.remove(i)
                continue
            outs[i][1].write(piece)
            outs[i][1].flush()
            # Each piece reaches ntfs-3g now, not at close: it allocates
            # clusters as the writes come.
            os.fsync(outs[i][1].fileno())
            log.write(bytes(rng.randrange(32, 127) for _ in range(512)))
            log.flush()
            os.fsync(log.fileno())
    for src, dst in outs:
        src.close()
        dst.close()
    log.close()


def runs_of(path):
    """[(first cluster, count)] of a file on the ntfs-3g mount, as FIBMAP
    (which ntfs-3g answers on a block device) maps its blocks; empty for a
    resident file."""
    with open(path, "rb") as f:
        blocks = (os.fstat(f.fileno()).st_size + 4095) // 4096
        runs = []
        for block in range(blocks):
            cluster = struct.unpack("i", fcntl.ioctl(f.fileno(), FIBMAP, struct.pack("i", block)))[0]
            if cluster == 0:
                break
            if runs and runs[-1][0] + runs[-1][1] == cluster:
                runs[-1] = (runs[-1][0], runs[-1][1] + 1)
            else:
                runs.append((cluster, 1))
    return runs


def fill_with_holes(loop, mount):
    """Fills the volume with 1 MiB files and deletes every other one in the
    order of their clusters: the free space left is 1 MiB holes."""
    os.makedirs(os.path.join(mount, "filler"))
    count = 0
    piece = bytes(1 << 20)
    while True:
        try:
            with open(os.path.join(mount, "filler", "f%05d" % count), "wb") as f:
                f.write(piece)
            count += 1
        except OSError:
            os.unlink(os.path.join(mount, "filler", "f%05d" % count))
            break
    first = {}
    for i in range(count):
        path = os.path.join(mount, "filler", "f%05d" % i)
        with open(path, "rb") as f:
            first[path] = struct.unpack("i", fcntl.ioctl(f.fileno(), FIBMAP, struct.pack("i", 0)))[0]
    for path in sorted(first, key=first.get)[::2]:
        os.unlink(path)
    # A new mount: ntfs-3g looks for free clusters from the front again.
    run(["umount", mount])
    run(["ntfs-3g", loop, mount])
    return count


def build(out, rng):
    image = os.path.join(out, "ntfs4g.img")
    with open(image, "wb") as f:
        f.truncate(DISK)
    end = DISK // 512 - 34
    script = "label: gpt\nfirst-lba: 34\n"
    script += "start=34, size=32768, type=%s, name=\"Microsoft reserved partition\"\n" % MSR
    script += "start=%d, size=%d, type=%s, name=\"Basic data partition\"\n" % (NTFS_START, end - NTFS_START, BASIC)
    run(["sfdisk", "-q", "--no-reread", "--no-tell-kernel", image], input=script.encode(), stdout=subprocess.DEVNULL)
    size = (end - NTFS_START) * 512
    loop = subprocess.run(["losetup", "-f", "--show", "-o", str(NTFS_START * 512), "--sizelimit", str(size), image],
                          check=True, capture_output=True, text=True).stdout.strip()
    mount = tempfile.mkdtemp(prefix="vx5-ntfs-")
    files = {}  # name -> [sha256, state]
    try:
        run(["mkntfs", "-q", "-f", "-c", "4096", "-s", "512", "-p", str(NTFS_START), "-H", "255", "-S", "63", "-L",
             "Expansion", loop], stdout=subprocess.DEVNULL)
        run(["ntfs-3g", loop, mount])
        fillers = fill_with_holes(loop, mount)
        samples = sorted(os.listdir(SAMPLES))
        photos = [s for s in samples if s.lower().endswith(PHOTOS)]
        documents = [s for s in samples if s.lower().endswith(DOCUMENTS)]
        os.makedirs(os.path.join(mount, "DCIM", "100PHOTO"))
        os.makedirs(os.path.join(mount, "Documents"))
        os.makedirs(os.path.join(mount, "Videos"))
        os.makedirs(os.path.join(mount, "Notes"))
        names = UNICODE[:]
        placed = []
        for i, sample in enumerate(photos[:56] + documents[:22]):
            folder = "DCIM/100PHOTO" if sample.lower().endswith(PHOTOS) else "Documents"
            stem, ext = os.path.splitext(sample)
            name = "%s %d%s" % (names.pop(), i, ext) if names and i % 4 == 2 else "%s_%03d%s" % (stem, i, ext)
            shutil.copyfile(os.path.join(SAMPLES, sample), os.path.join(mount, folder, name))
            placed.append(os.path.join(folder, name))
        tmp = tempfile.mkdtemp(prefix="vx5-movies-")
        for path in make_photos(tmp, 20, 0, rng):
            name = os.path.join("DCIM/100PHOTO", os.path.basename(path))
            shutil.copyfile(path, os.path.join(mount, name))
            placed.append(name)
        movies = make_movies(tmp, 12, rng)
        for group in range(3):
            chunk = movies[group * 4:(group + 1) * 4]
            write_interleaved([(m, os.path.join("Videos", "clip%02d.mp4" % (group * 4 + k))) for k, m in enumerate(chunk)],
                              mount, "Videos/capture%d.log" % group, rng)
        placed += ["Videos/clip%02d.mp4" % i for i in range(12)] + ["Videos/capture%d.log" % g for g in range(3)]
        for i in range(13):
            name = "Notes/note%02d.txt" % i
            with open(os.path.join(mount, name), "w") as f:
                f.write(("Shopping list %d: " % i) + " ".join(rng.choice(["milk", "bread", "eggs", "tea", "rice"])
                                                              for _ in range(20 + 5 * i)))
            placed.append(name)
        for name in placed:
            files[name] = [sha256(os.path.join(mount, name)), "live"]
        fragments = {name: len(runs_of(os.path.join(mount, name))) for name in placed}
        # The filler goes, leaving nothing behind: records, index entries
        # and clusters wiped.
        shutil.rmtree(os.path.join(mount, "filler"))
        run(["umount", mount])
        run(["ntfswipe", "-q", "-f", "-m", "-d", "-u", loop], stdout=subprocess.DEVNULL)
        run(["ntfs-3g", loop, mount])
        # A third deleted, then later files written: some take the freed
        # clusters and records.
        doomed = sorted(rng.sample(placed, len(placed) // 3))
        for name in doomed:
            os.unlink(os.path.join(mount, name))
            files[name][1] = "deleted"
        # A new mount starts ntfs-3g's record and cluster search at the
        # front, as Windows reuses freed space: later files take freed
        # records and clusters.
        run(["umount", mount])
        run(["ntfs-3g", loop, mount])
        for path in make_photos(tmp, 10, 20, rng):
            name = os.path.join("DCIM/100PHOTO", os.path.basename(path))
            shutil.copyfile(path, os.path.join(mount, name))
            files[name] = [sha256(os.path.join(mount, name)), "live"]
        shutil.rmtree(tmp)
        run(["umount", mount])
    finally:
        subprocess.run(["umount", mount], stderr=subprocess.DEVNULL)
        subprocess.run(["losetup", "-d", loop])
        os.rmdir(mount)
    # The filler's and the wipe's zeros read as zeros, but take no disk.
    run(["fallocate", "--dig-holes", image])
    with open(os.path.join(out, "manifest.tsv"), "w") as f:
        for name in sorted(files):
            f.write("%s\t%s\t%s\n" % (name, files[name][0], files[name][1]))
    with open(os.path.join(out, "fragments.tsv"), "w") as f:
        for name in sorted(fragments):
            f.write("%s\t%d\n" % (name, fragments[name]))
    print("filler: %d files of 1 MiB, every other one deleted before the files were written" % fillers)
    return image, files


DAMAGE = ("boot", "backup", "mft0", "mirror0")


def damage(image, what):
    """A sparse copy of the image with the named sectors zeroed; the places
    come from the intact boot sector."""
    damaged = os.path.join(os.path.dirname(image), "ntfs4g-damaged.img")
    if os.path.exists(damaged):
        os.unlink(damaged)
    run(["cp", "--sparse=always", image, damaged])
    base = NTFS_START * 512
    with open(damaged, "r+b") as f:
        f.seek(base)
        boot = f.read(512)
        if boot[3:11] != b"NTFS    ":
            sys.exit("no NTFS boot sector at sector %d of %s" % (NTFS_START, image))
        sector = struct.unpack_from("<H", boot, 0x0B)[0]
        cluster = sector * boot[0x0D]
        total = struct.unpack_from("<Q", boot, 0x28)[0]
        mft, mirror = struct.unpack_from("<QQ", boot, 0x30)
        per_record = struct.unpack_from("<b", boot, 0x40)[0]
        record = cluster * per_record if per_record > 0 else 1 << -per_record
        places = {"boot": (base, sector), "backup": (base + total * sector, sector),
                  "mft0": (base + mft * cluster, record), "mirror0": (base + mirror * cluster, record)}
        for name in what:
            at, length = places[name]
            f.seek(at)
            f.write(bytes(length))
    print("damaged: %s zeroed in %s" % (", ".join(what), damaged))
    return damaged


def outputs(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if os.path.isfile(path) and not os.path.islink(path):
                found.setdefault(sha256(path), set()).add(name)
    return found


def kind(name):
    if name.startswith("Videos/clip"):
        return "movie"
    if name.startswith("Videos/"):
        return "log"
    if name.startswith("Notes/"):
        return "resident"
    return "document" if name.startswith("Documents/") else "photo"


def score(found, files, fragments):
    """Exact and named files, and exact ones by kind and state (files in
    more than one run counted again on rows of their own)."""
    exact = named = 0
    by_kind = {}
    for name, (digest, state) in files.items():
        keys = ["%s %s" % (kind(name), state)]
        if fragments.get(name, 1) > 1:
            keys.append("%s %s, in pieces" % (kind(name), state))
        for key in keys:
            total, got = by_kind.get(key, (0, 0))
            by_kind[key] = (total + 1, got + (digest in found))
        if digest in found:
            exact += 1
            if os.path.basename(name) in found[digest]:
                named += 1
    return exact, named, by_kind


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 3
    if "--runs" in sys.argv:
        args.remove(str(runs))
    what = sys.argv[sys.argv.index("--damage") + 1].split(",") if "--damage" in sys.argv else []
    if what:
        args.remove(",".join(what))
        if not all(w in DAMAGE for w in what):
            sys.exit("--damage takes %s, separated by commas" % ", ".join(DAMAGE))
    recover, out = os.path.abspath(args[0]), os.path.abspath(args[1])
    os.makedirs(out, exist_ok=True)
    rng = random.Random(116)
    if "--reuse" in sys.argv:
        image = os.path.join(out, "ntfs4g.img")
        with open(os.path.join(out, "manifest.tsv")) as f:
            files = {n: [d, st] for n, d, st in (line.rstrip("\n").split("\t") for line in f)}
    else:
        image, files = build(out, rng)
    if what:
        image = damage(image, what)
    fragments = {}
    if os.path.exists(os.path.join(out, "fragments.tsv")):
        with open(os.path.join(out, "fragments.tsv")) as f:
            fragments = {n: int(c) for n, c in (line.rstrip("\n").split("\t") for line in f)}
    movies = sorted(fragments.get("Videos/clip%02d.mp4" % i, 0) for i in range(12))
    print("runs of the 12 movies: %s; files in more than one run: %d" %
          (" ".join(map(str, movies)), sum(1 for c in fragments.values() if c > 1)))
    states = {}
    for _, state in files.values():
        states[state] = states.get(state, 0) + 1
    unicode_names = sum(1 for name in files if not os.path.basename(name).isascii())
    print("files: %d (%s), %d Unicode names" % (len(files), ", ".join("%s %d" % kv for kv in sorted(states.items())),
                                                unicode_names))
    tools = {
        "tsk_recover -e": lambda o: ["tsk_recover", "-e", "-o", str(NTFS_START), image, o],
        "photorec": lambda o: ["photorec", "/log", "/d", os.path.join(o, "recup"), "/cmd", image, "2,search"],
        "vx5-recover": lambda o: [recover, "--quiet", image, o],
    }
    kinds = {}
    print("| tool | exact | named | time (median of %d) |" % runs)
    print("|---|---|---|---|")
    for tool, cmd in tools.items():
        times = []
        for r in range(runs):
            o = os.path.join(out, "%s-%d" % (tool.split()[0], r))
            shutil.rmtree(o, ignore_errors=True)
            os.makedirs(o)
            start = time.monotonic()
            subprocess.run(cmd(o), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=o)
            times.append(time.monotonic() - start)
            if r == 0:
                exact, named, by_kind = score(outputs(o), files, fragments)
                kinds[tool] = by_kind
            if "--keep" not in sys.argv and r != 0:
                shutil.rmtree(o)
        print("| %s | %d | %d | %.2f s |" % (tool, exact, named, statistics.median(times)))
    print()
    print("load average at the end: %.1f %.1f %.1f" % os.getloadavg())
    print()
    print("| exact files by kind | " + " | ".join(kinds) + " |")
    print("|---|" + "---|" * len(kinds))
    for key in sorted(next(iter(kinds.values()))):
        total = kinds[next(iter(kinds))][key][0]
        print("| %s (%d) | " % (key, total) + " | ".join(str(k[key][1]) for k in kinds.values()) + " |")


if __name__ == "__main__":
    main()
