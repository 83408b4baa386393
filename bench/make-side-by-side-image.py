#!/usr/bin/env python3
"""make-side-by-side-image.py IMAGE [--align N] [--seed N] [--keep DIR] [--photos N]

Builds the image of movies recorded side by side: pairs of ffmpeg movies
written chunk by chunk in turns onto a raw image with no file system, as an
action camera writes its main MP4 and a low-resolution companion, or as a
phone's card holds two recordings made at once. Each chunk is --align bytes
(default 32768; 4096 for a card of 4 KiB clusters); a pair's pieces start at
an aligned offset; random data of 1 to 3 chunks lies between pairs. The six
pairs, twelve files (64 KiB to 2 MiB each):
  action   H.264 640x360 and AAC (main, moov last) with an H.264 160x90 and
           AAC companion (moov last)
  h264     H.264 and AAC, +faststart and moov last
  hevc     HEVC (hvc1) and AAC, moov last, with an HEVC movie without audio
  hevc-mov HEVC (hvc1) and AAC in MOV, +faststart, with an hev1 MP4
  av1      AV1 and AAC, moov last, with an AV1 movie without audio
  frag     a fragmented MP4 (frag_keyframe+empty_moov) with an H.264 one
After the pairs come N small JPEG photos (--photos, default 8; 0 for the
image of before 18 December), each on the grid, as a card holds photos
beside its movies: with no file system the program infers the card's unit
from where the files it finds begin, and twelve movies give too few starts.
Writes IMAGE.sha256: sha256, pair, name, size, one line per file; count the
files rebuilt with
    ./build/bench/vx5-scan IMAGE OUT --defrag --defrag-unit ALIGN
    bench/found-set.sh ... or: sha256sum OUT/*/* | cut -c1-64 | grep -c -F -f <(cut -d' ' -f1 IMAGE.sha256)
Needs ffmpeg with libx264, libx265 and libaom.
"""
import argparse
import hashlib
import os
import random
import subprocess
import tempfile

FIXED = ["-threads", "1", "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact",
         "-map_metadata", "-1", "-metadata", "creation_time=2024-05-06T07:08:09Z"]
X264 = ["-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "30"]
X265 = ["-c:v", "libx265", "-x265-params", "log-level=error:keyint=30:pools=none:frame-threads=1", "-pix_fmt",
        "yuv420p", "-tag:v", "hvc1"]
AV1 = ["-c:v", "libaom-av1", "-crf", "30", "-cpu-used", "8", "-g", "30", "-row-mt", "0"]
AAC = ["-c:a", "aac", "-b:a", "64k"]


def movie(tmp, name, size, seconds, codec, audio, extra):
    path = os.path.join(tmp, name)
    inputs = ["-f", "lavfi", "-i", f"testsrc2=size={size}:rate=30:duration={seconds},noise=alls=12:allf=t"]
    if audio:
        inputs += ["-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=44100:duration={seconds}"]
    args = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y"] + inputs + codec + (AAC if audio else []) + extra
    subprocess.run(args + FIXED + [path], check=True)
    with open(path, "rb") as f:
        return f.read()


def photos(tmp, count):
    made = []
    for index in range(count):
        path = os.path.join(tmp, f"photo{index}.jpg")
        size = f"{160 + 32 * index}x{120 + 24 * index}"
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        f"testsrc2=size={size}:rate=1:duration=1", "-frames:v", "1"] + FIXED[:6] + [path],
                       check=True)
        with open(path, "rb") as f:
            made.append(f.read())
    return made


def pairs(tmp):
    faststart = ["-movflags", "+faststart"]
    return [
        ("action", movie(tmp, "GX010001.MP4", "640x360", 4, X264, True, []),
         movie(tmp, "GX010001.LRV", "160x90", 4, X264, True, ["-f", "mp4"])),
        ("h264", movie(tmp, "h264-a.mp4", "480x270", 3, X264, True, faststart),
         movie(tmp, "h264-b.mp4", "320x180", 3, X264, True, [])),
        ("hevc", movie(tmp, "hevc-a.mp4", "480x270", 3, X265, True, []),
         movie(tmp, "hevc-b.mp4", "320x180", 3, X265, False, [])),
        ("hevc-mov", movie(tmp, "hevc-c.mov", "480x270", 3, X265, True, faststart),
         movie(tmp, "hevc-d.mp4", "320x180", 3, X265[:-1] + ["hev1"], True, [])),
        ("av1", movie(tmp, "av1-a.mp4", "320x180", 3, AV1, True, []),
         movie(tmp, "av1-b.mp4", "256x144", 3, AV1, False, [])),
        ("frag", movie(tmp, "frag.mp4", "480x270", 3, X264, True, ["-movflags", "frag_keyframe+empty_moov"]),
         movie(tmp, "h264-c.mp4", "352x198", 2, X264, True, [])),
    ]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("image")
    parser.add_argument("--align", type=int, default=32768)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--keep", help="a folder to copy the movies into, for comparing")
    parser.add_argument("--photos", type=int, default=8, help="whole photos after the pairs")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    align = args.align
    with tempfile.TemporaryDirectory(prefix="vx5-side-") as tmp:
        made = pairs(tmp)
        stills = photos(tmp, args.photos)
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            for pair, first, second in made:
                for name, data in (("a", first), ("b", second)):
                    with open(os.path.join(args.keep, f"{pair}-{name}"), "wb") as f:
                        f.write(data)
    image = bytearray(rng.randbytes(align))
    lines = []
    for pair, first, second in made:
        image += rng.randbytes(align * rng.randint(1, 3))
        files = [first, second]
        at = [0, 0]
        turn = 0
        while at[0] < len(first) or at[1] < len(second):
            if at[turn] < len(files[turn]):
                piece = files[turn][at[turn]:at[turn] + align]
                image += piece + bytes(-len(piece) % align)
                at[turn] += align
            turn ^= 1
        for name, data in (("a", first), ("b", second)):
            lines.append(f"{hashlib.sha256(data).hexdigest()} {pair} {name} {len(data)}")
    image += rng.randbytes(4 * align)
    for still in stills:
        image += still + bytes(-len(still) % align) + rng.randbytes(align)
    with open(args.image, "wb") as f:
        f.write(image)
    with open(args.image + ".sha256", "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
