#!/usr/bin/env python3
"""ntfs-image.py VX5-RECOVER OUTDIR [--runs N] [--keep] [--reuse]

The NTFS measurement of bench/README.md "A Windows external drive (NTFS)".
Builds OUTDIR/ntfs4g.img as Windows lays out an external drive: a 4 GiB GPT
disk (sfdisk) with the 16 MiB Microsoft reserved partition first and one
NTFS partition behind it (mkntfs -c 4096 on a loop device over the
partition), filled through an ntfs-3g FUSE mount:

  photos and documents  real files of ../shared/fixtures/samples, and
                        4000x3000 JPEGs made by ffmpeg
  movies                made by ffmpeg, written 64 KiB at a time (each piece
                        synced) while other movies and a growing log file
                        are written too; ntfs-3g still keeps each in one
                        run (see bench/README.md)
  13 resident files     under 600 bytes: NTFS keeps them in the MFT record
  14 Unicode names      among the photos and documents

then a third of the files deleted, and after a new mount later files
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
device, FUSE mount), sfdisk, mkntfs, ntfs-3g, ffmpeg, tsk_recover, photorec.
"""
import hashlib
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = os.path.join(HERE, "..", "..", "shared", "fixtures", "samples")
MSR = "E3C9E316-0B5C-4DB8-817D-F92DF00215AE"
BASIC = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"
DISK = 4 << 30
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
    with open(os.path.join(out, "manifest.tsv"), "w") as f:
        for name in sorted(files):
            f.write("%s\t%s\t%s\n" % (name, files[name][0], files[name][1]))
    return image, files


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


def score(found, files):
    """Exact and named files, and exact ones by kind and state."""
    exact = named = 0
    by_kind = {}
    for name, (digest, state) in files.items():
        key = "%s %s" % (kind(name), state)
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
    recover, out = os.path.abspath(args[0]), os.path.abspath(args[1])
    os.makedirs(out, exist_ok=True)
    rng = random.Random(116)
    if "--reuse" in sys.argv:
        image = os.path.join(out, "ntfs4g.img")
        with open(os.path.join(out, "manifest.tsv")) as f:
            files = {n: [d, st] for n, d, st in (line.rstrip("\n").split("\t") for line in f)}
    else:
        image, files = build(out, rng)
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
                exact, named, by_kind = score(outputs(o), files)
                kinds[tool] = by_kind
            if "--keep" not in sys.argv and r != 0:
                shutil.rmtree(o)
        print("| %s | %d | %d | %.1f s |" % (tool, exact, named, statistics.median(times)))
    print()
    print("| exact files by kind | " + " | ".join(kinds) + " |")
    print("|---|" + "---|" * len(kinds))
    for key in sorted(next(iter(kinds.values()))):
        total = kinds[next(iter(kinds))][key][0]
        print("| %s (%d) | " % (key, total) + " | ".join(str(k[key][1]) for k in kinds.values()) + " |")


if __name__ == "__main__":
    main()
