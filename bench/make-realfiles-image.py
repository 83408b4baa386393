#!/usr/bin/env python3
"""make-realfiles-image.py IMAGE [--size-mib N] [--seed N] [--jobs N]

Builds a disk whose file system is lost: IMAGE (default 1024 MiB) holds real
files back to back, each at a 4 KiB cluster boundary as a file system places
them, in a seeded random order, with no file system structures at all. The
slack after each file's end up to its last cluster's end is zeros or old
data (a piece of another file), as on a used disk; the space after the last
file is zeros.

The files, all made here by Debian's tools from the seed:
  camera photos  1-8 MB JPEGs: a real photo's metadata (the APPn and COM
                 segments of a sample JPEG: Exif, maker notes, thumbnail),
                 a comment with the photo's number and an ImageMagick
                 picture (a crop of a noisy plasma at a camera's size,
                 coded with the standard Huffman tables as cameras code);
                 they fill the space the other files leave
  small photos   20-400 KB JPEGs, two of three with a sample's Exif
  PNG, GIF (some animated), TIFF (both byte orders, three compressions),
  BMP, WebP      ImageMagick, from the same pictures
  movies         ffmpeg: H.264/AAC in MP4, QuickTime, 3GP, Matroska, MPEG-TS
                 and FLV, Motion JPEG and MPEG-4 in AVI, MPEG-2 in MPEG-PS,
                 VP8 in WebM; 3 to 12 s of a noisy test picture
  audio          a sox tune in WAV and AIFF, and by ffmpeg in FLAC, MP3,
                 Ogg Vorbis, AAC (M4A), Opus and WMA
  PDFs           tiff2pdf: pages of text (Debian's licence texts) and photos
  archives       zip and tar.gz of text and pictures
  samples        every file of ../shared/fixtures/samples once, as it is
                 (some are cut short of what their headers claim)

Writes IMAGE.files, one line per file:
    offset  size  sha256  type  name
Needs ImageMagick's convert, ffmpeg, sox, tiff2pdf/tiffcp (libtiff-tools),
zip and tar. The same seed and tools give the same image.
"""
import argparse
import hashlib
import importlib.util
import os
import random
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLES = os.path.join(ROOT, "..", "shared", "fixtures", "samples")
CLUSTER = 4096
# Fixed times for what the tools would otherwise stamp with the clock.
ENV = dict(os.environ, SOURCE_DATE_EPOCH="1700000000", LC_ALL="C")
MTIME = 1700000000
# A master picture: a plasma upscaled twice (a camera's soft detail) with
# grain (a sensor's noise), from which every picture is a crop.
MASTER = (3000, 2000)
CAMERA = [  # width, height, JPEG quality: 1 to 8 MB each
    (6000, 4000, 84), (5184, 3456, 88), (4608, 3456, 90), (4000, 3000, 92),
    (3264, 2448, 90), (2592, 1944, 88), (2048, 1536, 90)]
SMALL = [(1600, 1200, 80), (1280, 960, 85), (1024, 768, 85), (800, 600, 75), (640, 480, 80),
         (320, 240, 75), (160, 120, 70)]
FFMPEG = ["ffmpeg", "-v", "error", "-y", "-threads", "2"]


def run(argv, cwd=None):
    subprocess.run(argv, check=True, env=ENV, cwd=cwd, stdout=subprocess.DEVNULL)


def _camera_card_module():
    """tools/fixtures/make-camera-card.py, which reads a JPEG's head the same way."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "fixtures", "make-camera-card.py")
    spec = importlib.util.spec_from_file_location("make_camera_card", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# The APPn and COM segments after SOI, up to the first other marker, or None.
metadata_segments = _camera_card_module().metadata_segments


def comment(text):
    data = text.encode()
    return b"\xff\xfe" + (len(data) + 2).to_bytes(2, "big") + data


class Maker:
    """Makes the files in WORK; each method returns [(type, path)]."""

    def __init__(self, work, seed):
        self.work = work
        self.seed = seed
        self.masters = []

    def path(self, name):
        return os.path.join(self.work, name)

    def master(self, i):
        # ImageMagick's own cache format: each crop maps it instead of decoding it.
        path = self.path("master%d.mpc" % i)
        run(["convert", "-seed", str(self.seed + i), "-size", "%dx%d" % MASTER, "plasma:",
             "-resize", "200%", "-seed", str(self.seed + 10 + i), "-attenuate", "0.5", "+noise", "Gaussian",
             "-depth", "8", path])
        return path

    def crop(self, rng, width, height):
        """Arguments that take a width x height picture out of a master."""
        master = rng.choice(self.masters)
        x = rng.randrange(0, 2 * MASTER[0] - width + 1)
        y = rng.randrange(0, 2 * MASTER[1] - height + 1)
        turn = rng.choice([[], ["-flop"], ["-flip"], ["-rotate", "180"]])
        return [master, "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage"] + turn

    def crop_scaled(self, rng, width, height):
        """A larger crop scaled down to width x height (a whole scene, not a detail)."""
        factor = rng.choice([2, 3, 4])
        w, h = min(width * factor, 2 * MASTER[0]), min(height * factor, 2 * MASTER[1])
        return self.crop(rng, w, h) + ["-resize", "%dx%d!" % (width, height)]

    def body(self, name, rng, size, camera):
        width, height, quality = size
        path = self.path(name)
        picture = self.crop(rng, width, height) if camera else self.crop_scaled(rng, width, height)
        # Cameras code with the standard Huffman tables; ImageMagick, as most
        # programs that save a picture, with tables fitted to it.
        tables = ["-define", "jpeg:optimize-coding=false"] if camera else []
        run(["convert"] + picture + tables + ["-quality", str(quality), "-sampling-factor", "2x1", path])
        return path

    def pictures(self, i, rng):
        """PNG, GIF, TIFF, BMP and WebP number i."""
        out = []
        kind = ["png", "png", "png-small", "gif", "gif-anim", "tiff", "bmp", "webp"][i % 8]
        w, h = rng.choice([(1920, 1080), (1600, 1200), (1280, 960), (1024, 768)])
        if kind == "png":
            p = self.path("pic%03d.png" % i)
            run(["convert"] + self.crop_scaled(rng, w, h) + ["-define", "png:exclude-chunks=date,time", p])
            out.append(("png", p))
        elif kind == "png-small":
            for j in range(6):
                side = rng.choice([16, 32, 48, 64, 128, 256])
                p = self.path("pic%03d-%d.png" % (i, j))
                run(["convert"] + self.crop_scaled(rng, side, side) +
                    ["-colors", str(rng.choice([16, 64, 256])), "-define", "png:exclude-chunks=date,time", p])
                out.append(("png", p))
        elif kind == "gif":
            p = self.path("pic%03d.gif" % i)
            run(["convert"] + self.crop_scaled(rng, w // 2, h // 2) + [p])
            out.append(("gif", p))
        elif kind == "gif-anim":
            frames = []
            for j in range(rng.randrange(4, 12)):
                frames += ["("] + self.crop(rng, 320, 240) + [")"]
            p = self.path("pic%03d.gif" % i)
            run(["convert", "-delay", "10", "-loop", "0"] + frames + [p])
            out.append(("gif", p))
        elif kind == "tiff":
            p = self.path("pic%03d.tif" % i)
            compress = rng.choice(["None", "LZW", "JPEG"])
            endian = rng.choice(["LSB", "MSB"])
            run(["convert"] + self.crop(rng, w, h) + ["-compress", compress, "-endian", endian, p])
            out.append(("tiff", p))
        elif kind == "bmp":
            p = self.path("pic%03d.bmp" % i)
            run(["convert"] + self.crop_scaled(rng, w // 2, h // 2) + [p])
            out.append(("bmp", p))
        else:
            p = self.path("pic%03d.webp" % i)
            run(["convert"] + self.crop_scaled(rng, w, h) + ["-quality", "80", p])
            out.append(("webp", p))
        return out

    def movie(self, i, rng):
        kind = ["mp4", "mp4", "mov", "mov", "mov-mjpeg", "3gp", "mkv", "mts", "flv", "avi-mjpeg", "avi-xvid",
                "mpg", "webm", "mp4-faststart"][i % 14]
        seconds = rng.randrange(3, 13)
        size = {"mp4": "1280x720", "mov": "1280x720", "mp4-faststart": "960x540", "3gp": "352x288",
                "mkv": "960x540", "mts": "1280x720", "flv": "640x360", "mov-mjpeg": "640x480",
                "avi-mjpeg": "640x480", "avi-xvid": "640x480", "mpg": "720x576", "webm": "320x240"}[kind]
        source = ["-f", "lavfi", "-i", "testsrc2=size=%s:rate=%d,noise=alls=12:allf=t+u:all_seed=%d" %
                  (size, rng.choice([25, 30]), self.seed % 10000 + i),
                  "-f", "lavfi", "-i", "sine=frequency=%d:sample_rate=48000" % rng.randrange(200, 900),
                  "-t", str(seconds)]
        rate = "%dM" % rng.choice([4, 8, 12, 16])
        h264 = ["-c:v", "libx264", "-preset", "ultrafast", "-b:v", rate, "-maxrate", rate, "-bufsize", "8M",
                "-pix_fmt", "yuv420p"]
        aac = ["-c:a", "aac", "-b:a", "128k"]
        codecs, ext, kind_name = {
            "mp4": (h264 + aac, "mp4", "mp4"),
            "mp4-faststart": (h264 + aac + ["-movflags", "+faststart"], "mp4", "mp4"),
            "mov": (h264 + aac, "mov", "mov"),
            "mov-mjpeg": (["-c:v", "mjpeg", "-q:v", "4", "-pix_fmt", "yuvj422p", "-c:a", "pcm_s16le"], "mov", "mov"),
            "3gp": (h264 + ["-c:a", "aac", "-b:a", "64k", "-ac", "1"], "3gp", "3gp"),
            "mkv": (h264 + ["-c:a", "libvorbis"], "mkv", "mkv"),
            "mts": (h264 + ["-c:a", "ac3", "-mpegts_m2ts_mode", "1"], "mts", "mts"),
            "flv": (h264 + aac, "flv", "flv"),
            "avi-mjpeg": (["-c:v", "mjpeg", "-q:v", "4", "-pix_fmt", "yuvj422p", "-c:a", "pcm_s16le"], "avi", "avi"),
            "avi-xvid": (["-c:v", "mpeg4", "-vtag", "XVID", "-b:v", rate, "-c:a", "libmp3lame"], "avi", "avi"),
            "mpg": (["-c:v", "mpeg2video", "-b:v", rate, "-c:a", "mp2", "-f", "vob"], "mpg", "mpg"),
            "webm": (["-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "1M", "-c:a", "libvorbis"],
                     "webm", "webm"),
        }[kind]
        p = self.path("mov%03d.%s" % (i, ext))
        # One encoder thread: x264's frame threads under a rate limit give
        # other bytes from run to run.
        run(FFMPEG + source + codecs + ["-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact",
                                         "-threads", "1", "-shortest", p])
        return [(kind_name, p)]

    def tune(self, name, rng, seconds, channels=2):
        """A WAV of a few notes over a little noise (sox's own synthesizer)."""
        p = self.path(name)
        notes = []
        for _ in range(3):
            notes += [rng.choice(["sine", "triangle", "pluck"]), str(rng.randrange(110, 880))]
        run(["sox", "-R", "-n", "-r", "44100", "-c", str(channels), "-b", "16", p, "synth", str(seconds)] + notes +
            ["pinknoise", "tremolo", str(rng.randrange(2, 9)), "40", "gain", "-n", "-3"])
        return p

    def audio(self, i, rng):
        kind = ["mp3", "mp3", "mp3", "m4a", "ogg", "flac", "wav", "opus", "aiff", "wma"][i % 10]
        seconds = {"wav": rng.randrange(20, 60), "aiff": rng.randrange(10, 30),
                   "flac": rng.randrange(20, 60)}.get(kind, rng.randrange(60, 180))
        wav = self.tune("tune%03d.wav" % i, rng, seconds)
        if kind == "wav":
            return [("wav", wav)]
        p = self.path("aud%03d.%s" % (i, kind))
        codec = {"mp3": ["-c:a", "libmp3lame", "-b:a", rng.choice(["128k", "192k", "320k"])],
                 "m4a": ["-c:a", "aac", "-b:a", "192k"], "ogg": ["-c:a", "libvorbis", "-q:a", "5"],
                 "flac": ["-c:a", "flac"], "opus": ["-c:a", "libopus", "-b:a", "96k"],
                 "aiff": ["-c:a", "pcm_s16be"], "wma": ["-c:a", "wmav2", "-b:a", "128k"]}[kind]
        run(FFMPEG + ["-i", wav] + codec + ["-fflags", "+bitexact", "-flags:a", "+bitexact", p])
        os.unlink(wav)
        return [(kind, p)]

    def text(self, rng, chars):
        """Real English text: a piece of one of Debian's licence texts."""
        folder = "/usr/share/common-licenses"
        names = sorted(n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n))) \
            if os.path.isdir(folder) else []
        if not names:
            return " ".join(rng.choice(["disk", "photo", "card", "holiday", "lost", "found"])
                            for _ in range(chars // 6))
        data = open(os.path.join(folder, rng.choice(names)), encoding="utf-8", errors="replace").read()
        start = rng.randrange(0, max(1, len(data) - chars))
        return data[start:start + chars]

    def pdf(self, i, rng):
        pages = []
        for j in range(rng.randrange(1, 9)):
            page = self.path("pdf%03d-%d.tif" % (i, j))
            if rng.random() < 0.6:
                words = self.text(rng, 2600).replace("\\", "\\\\").replace("%", "%%")
                run(["convert", "-size", "1240x1754", "xc:white", "-font", "DejaVu-Sans", "-pointsize", "16",
                     "-fill", "black", "-annotate", "+60+80", words, "-monochrome", "-compress", "group4", page])
            else:
                w, h = rng.choice([(1600, 1200), (1200, 1600), (2048, 1536)])
                run(["convert"] + self.crop_scaled(rng, w, h) + ["-compress", "JPEG", "-quality", "85", page])
            pages.append(page)
        joined = self.path("pdf%03d.tif" % i)
        run(["tiffcp"] + pages + [joined])
        p = self.path("doc%03d.pdf" % i)
        run(["tiff2pdf", "-e", "2024%02d%02d120000" % (1 + i % 12, 1 + i % 28), "-o", p, joined])
        for page in pages + [joined]:
            os.unlink(page)
        return [("pdf", p)]

    def archive(self, i, rng):
        folder = self.path("arc%03d" % i)
        os.mkdir(folder)
        names = []
        for j in range(rng.randrange(3, 12)):
            if rng.random() < 0.5:
                name = "notes-%02d.txt" % j
                with open(os.path.join(folder, name), "w") as f:
                    f.write(self.text(rng, rng.randrange(2000, 40000)))
            else:
                name = "photo-%02d.jpg" % j
                w, h, q = rng.choice(SMALL[:4])
                run(["convert"] + self.crop_scaled(rng, w, h) + ["-quality", str(q), os.path.join(folder, name)])
            os.utime(os.path.join(folder, name), (MTIME, MTIME))
            names.append(name)
        if i % 4 == 3:
            p = self.path("arc%03d.tar.gz" % i)
            run(["tar", "--sort=name", "--mtime=@%d" % MTIME, "--owner=0", "--group=0", "--numeric-owner",
                 "-cf", p + ".tar"] + names, cwd=folder)
            with open(p, "wb") as out:
                subprocess.run(["gzip", "-9", "-n", "-c", p + ".tar"], check=True, stdout=out)
            os.unlink(p + ".tar")
            kind = "tar.gz"
        else:
            p = self.path("arc%03d.zip" % i)
            run(["zip", "-q", "-X", "-9", p] + names, cwd=folder)
            kind = "zip"
        shutil.rmtree(folder)
        return [(kind, p)]


def main():
    parser = argparse.ArgumentParser(description="Builds a disk of real files with no file system.")
    parser.add_argument("image")
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--seed", type=int, default=20261218)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    size = args.size_mib * 1024 * 1024
    scale = args.size_mib / 1024

    def count(n):
        return max(1, round(n * scale))

    work = tempfile.mkdtemp(prefix="vx5-realfiles-", dir=os.path.dirname(os.path.abspath(args.image)))
    try:
        maker = Maker(work, args.seed)
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            maker.masters = list(pool.map(maker.master, range(2)))
            # Each task gets its own generator, so that the files do not
            # depend on the order in which the pool runs them.
            tasks = []

            def task(fn, *a):
                tasks.append(pool.submit(fn, *a, random.Random("%d/%s/%d" % (args.seed, fn.__name__, a[0]))))

            large = [pool.submit(maker.body, "large%02d.jpg" % i, random.Random("%d/large/%d" % (args.seed, i)),
                                 CAMERA[i % len(CAMERA)], True) for i in range(2 * len(CAMERA))]
            small = [pool.submit(maker.body, "small%02d.jpg" % i, random.Random("%d/small/%d" % (args.seed, i)),
                                 SMALL[i % len(SMALL)], False) for i in range(2 * len(SMALL))]
            for i in range(count(48)):
                task(maker.pictures, i)
            for i in range(count(28)):
                task(maker.movie, i)
            for i in range(count(40)):
                task(maker.audio, i)
            for i in range(count(24)):
                task(maker.pdf, i)
            for i in range(count(12)):
                task(maker.archive, i)
            made = [item for t in tasks for item in t.result()]
            large = [open(t.result(), "rb").read() for t in large]
            small = [open(t.result(), "rb").read() for t in small]

        rng = random.Random(args.seed)
        # What goes on the disk: ("file", type, name, path) or ("photo", type, name, bytes).
        items = [("file", kind, os.path.basename(p), p) for kind, p in made]
        for name in sorted(os.listdir(SAMPLES)):
            items.append(("file", "sample", name, os.path.join(SAMPLES, name)))
        heads = []
        for name in sorted(os.listdir(SAMPLES)):
            if name.lower().endswith(".jpg"):
                head = metadata_segments(open(os.path.join(SAMPLES, name), "rb").read())
                if head:
                    heads.append(head)

        def photo(n, body, exif):
            own = metadata_segments(body)
            head = rng.choice(heads) if exif else own
            return b"\xff\xd8" + head + comment("VX5 real-files photo %05d" % n) + body[2 + len(own):]

        number = 0
        for _ in range(count(300)):
            number += 1
            items.append(("photo", "jpeg-small", "IMG_%05d.JPG" % number,
                          photo(number, rng.choice(small), rng.random() < 2 / 3)))
        used = sum(-(-len(it[3]) // CLUSTER) * CLUSTER if it[0] == "photo"
                   else -(-os.path.getsize(it[3]) // CLUSTER) * CLUSTER for it in items)
        if used > size:
            sys.exit("the files need %d bytes, more than the image's %d: give a larger --size-mib" % (used, size))
        # Camera photos fill the rest, each only if it still fits.
        while True:
            number += 1
            data = photo(number, rng.choice(large), True)
            need = -(-len(data) // CLUSTER) * CLUSTER
            if used + need > size:
                break
            items.append(("photo", "jpeg-camera", "IMG_%05d.JPG" % number, data))
            used += need
        rng.shuffle(items)

        sources = [it[3] for it in items if it[0] == "file" and os.path.getsize(it[3]) > CLUSTER]
        part = args.image + ".part"
        offset = 0
        with open(part, "wb") as out, open(args.image + ".files", "w") as listing:
            listing.write("# offset size sha256 type name\n")
            for what, kind, name, src in items:
                data = src if what == "photo" else open(src, "rb").read()
                out.write(data)
                listing.write("%d %d %s %s %s\n" % (offset, len(data), hashlib.sha256(data).hexdigest(), kind, name))
                slack = -len(data) % CLUSTER
                if slack:
                    if rng.random() < 0.5:
                        out.write(bytes(slack))
                    else:
                        # An older file's bytes, left where this one now ends.
                        with open(rng.choice(sources), "rb") as old:
                            old.seek(rng.randrange(0, os.path.getsize(old.name) - slack + 1))
                            out.write(old.read(slack))
                offset += len(data) + slack
            out.truncate(size)
        os.rename(part, args.image)
        print("%s: %d files, %d bytes of them, %d MiB" % (args.image, len(items), offset, args.size_mib))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
