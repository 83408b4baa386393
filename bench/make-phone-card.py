#!/usr/bin/env python3
"""make-phone-card.py IMAGE [--size-mib N] [--keep DIR]
   make-phone-card.py --measure IMAGE VX5-RECOVER [--out DIR]

Builds an exFAT image like a phone's card of today: mkfs.exfat, then the
files put in by bench/phone_card_writer (`make bench`), which fills the
first free clusters as a driver does. HEIC photos (heif-enc, and the shared
sample), AVIF (heif-enc -A), WebP (ffmpeg's libwebp, and the shared sample);
movies of HEVC in MP4 and MOV (one 10-bit), H.264, AV1 in MP4 and WebM, VP9
WebM and a fragmented (moof) MP4; an action camera's main MP4 and its
low-resolution companion written by turns (a cluster of each) into the holes; and two
recordings cut before their index (moov), as a camera leaves them when its
battery dies. The card is first filled with 256 KiB filler files and every
other one deleted, so that the movies written after them are fragmented by
the file system; then some files are deleted (two fragmented movies, a
HEIC and a WebP). Writes IMAGE.manifest (JSON): each file's name, folder,
sha256, in how many pieces it lies, whether deleted, and, for a cut
recording, the frames its whole recording had.

--measure runs vx5-recover, `tsk_recover -e` and PhotoRec on IMAGE in the
same run and prints, for each: exact of the intact files, named (the exact
bytes under the file's own name), deleted and fragmented files exact, the
repaired recordings' decode ratio (`ffprobe -count_frames` against the frames
written), and the wall time. Needs ffmpeg (libx264, libx265, libaom, libvpx,
libwebp), heif-enc, exfatprogs, sleuthkit, testdisk.
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

FIXED = ["-threads", "1", "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact",
         "-map_metadata", "-1"]
AAC = ["-c:a", "aac", "-b:a", "96k"]
SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "fixtures", "samples")


def run(args, **kw):
    subprocess.run(args, check=True, **kw)


def ffmpeg_movie(path, size, seconds, video, audio=True, extra=(), pattern="testsrc2"):
    inputs = ["-f", "lavfi", "-i", f"{pattern}=size={size}:rate=30:duration={seconds},noise=alls=10:allf=t"]
    if audio:
        inputs += ["-f", "lavfi", "-i",
                   f"aevalsrc=0.5*sin(2*PI*(300+200*sin(2*PI*0.7*t))*t)+0.1*(random(0)-0.5):s=48000:d={seconds}"]
    run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y"] + inputs + video + (AAC if audio else []) +
        list(extra) + FIXED + [path])


def frames_of(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_frames", "-of", "csv=p=0", path], capture_output=True, text=True)
    try:
        return int(out.stdout.strip().split()[0])
    except (ValueError, IndexError):
        return 0


def cut_before_index(path):
    """Cuts the movie where its moov begins and sets its mdat size to 0."""
    data = bytearray(open(path, "rb").read())
    pos = 0
    while pos + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"moov":
            del data[pos:]
            break
        if kind == b"mdat":
            data[pos:pos + 4] = b"\0\0\0\0"
        if size < 8:
            break
        pos += size
    open(path, "wb").write(data)


def make_files(tmp):
    """The card's files: (folder, name, path, extra manifest fields)."""
    files = []
    x264 = ["-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "30"]
    x265 = ["-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error:keyint=30:pools=none",
            "-tag:v", "hvc1"]
    av1 = ["-c:v", "libaom-av1", "-crf", "34", "-cpu-used", "8", "-g", "30", "-row-mt", "0", "-pix_fmt", "yuv420p"]
    vp9 = ["-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "600k", "-pix_fmt", "yuv420p"]

    def add(folder, name, maker, **fields):
        path = os.path.join(tmp, name)
        maker(path)
        files.append((folder, name, path, fields))

    # Photos.
    for index in range(4):
        jpg = os.path.join(tmp, f"src{index}.jpg")
        run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             f"testsrc2=size={1024 + 64 * index}x{768 + 48 * index}:rate=1:duration=1", "-frames:v", "1", jpg])
        add("DCIM/Camera", f"IMG_2024050{index}_101010.heic",
            lambda p, j=jpg: run(["heif-enc", "-q", "60", "-o", p, j], stdout=subprocess.DEVNULL))
        add("DCIM/Camera", f"IMG_2024050{index}_121212.avif",
            lambda p, j=jpg: run(["heif-enc", "-A", "-q", "50", "-o", p, j], stdout=subprocess.DEVNULL))
        add("Pictures", f"shared_{index}.webp",
            lambda p, j=jpg: run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", j, "-c:v", "libwebp",
                                  "-quality", "80", p]))
    add("DCIM/Camera", "PXL_phone.heic", lambda p: shutil.copyfile(os.path.join(SAMPLES, "QuickTime.heic"), p))
    add("Pictures", "sample.webp", lambda p: shutil.copyfile(os.path.join(SAMPLES, "RIFF.webp"), p))
    # Movies.
    add("DCIM/Camera", "VID_hevc.mp4", lambda p: ffmpeg_movie(p, "1280x720", 3, x265 + ["-pix_fmt", "yuv420p"]))
    add("DCIM/Camera", "VID_hevc10.mov",
        lambda p: ffmpeg_movie(p, "1280x720", 3, x265 + ["-pix_fmt", "yuv420p10le"]))
    add("DCIM/Camera", "VID_h264.mp4", lambda p: ffmpeg_movie(p, "1280x720", 3, x264))
    add("DCIM/Camera", "VID_av1.mp4", lambda p: ffmpeg_movie(p, "640x360", 3, av1))
    add("Movies", "clip_av1.webm", lambda p: ffmpeg_movie(p, "640x360", 3, av1, audio=False))
    add("Movies", "clip_vp9.webm", lambda p: ffmpeg_movie(p, "640x360", 3, vp9, audio=False))
    add("Movies", "clip_frag.mp4",
        lambda p: ffmpeg_movie(p, "640x360", 3, x264, extra=["-movflags", "frag_keyframe+empty_moov"]))
    # Recordings cut before their index: a finished one of the same camera lends its set-up.
    add("DCIM/Camera", "VID_donor.mp4", lambda p: ffmpeg_movie(p, "1280x720", 2, x264, pattern="testsrc"))
    for index in range(2):
        written = {}

        def cut(p, i=index, held=written):
            ffmpeg_movie(p, "1280x720", 4 + i, x264)
            held["frames"] = frames_of(p)
            cut_before_index(p)
        add("DCIM/Camera", f"VID_cut{index}.mp4", cut)
        files[-1][3].update(cut=True, written_frames=written["frames"])
    # The action camera's pair, written by turns (a cluster of each in turn).
    add("DCIM/100GOPRO", "GX010001.MP4", lambda p: ffmpeg_movie(p, "1280x720", 4, x264))
    files[-1][3].update(by_turns=True)
    add("DCIM/100GOPRO", "GL010001.LRV", lambda p: ffmpeg_movie(p, "320x180", 4, x264, extra=["-f", "mp4"]))
    files[-1][3].update(by_turns=True)
    return files


def write_card(image, size_mib, files, writer, work, doomed=()):
    """mkfs.exfat, filler with every other file deleted, then the card's
    files into the holes, then the `doomed` (folder, name) deleted. Answers
    each file's pieces by name."""
    with open(image, "wb") as f:
        f.truncate(size_mib << 20)
    run(["mkfs.exfat", "-c", "32K", "-L", "PHONE", image], stdout=subprocess.DEVNULL)
    fillers = []
    for index in range(8):
        path = os.path.join(work, f"filler{index}")
        with open(path, "wb") as f:
            f.write(os.urandom(256 << 10))
        fillers.append(path)
    count = (size_mib << 20) // 3 // (256 << 10)
    commands = ["mkdir filler"]
    commands += [f"add filler f{index:05} {fillers[index % 8]}" for index in range(count)]
    commands += [f"del filler f{index:05}" for index in range(0, count, 2)]
    made = set()
    for folder, _, _, _ in files:
        parts = folder.split("/")
        for depth in range(1, len(parts) + 1):
            sub = "/".join(parts[:depth])
            if sub not in made:
                made.add(sub)
                commands.append(f"mkdir {sub}")
    pair = [(folder, name, path) for folder, name, path, fields in files if fields.get("by_turns")]
    for folder, name, path, fields in files:
        if not fields.get("by_turns"):
            commands.append(f"add {folder} {name} {path}")
        elif (folder, name, path) == pair[0]:
            commands.append(f"turns {folder} {name} {path} {pair[1][1]} {pair[1][2]}")
    commands += [f"del {folder} {name}" for folder, name in doomed]
    done = subprocess.run([writer, image], input="\n".join(commands) + "\n", capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"phone_card_writer: {done.stderr}")
    runs = {}
    for line in done.stdout.splitlines():
        name, pieces = line.rsplit(" ", 1)
        runs[name] = int(pieces)
    return runs


def build(args):
    writer = args.writer or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "bench",
                                         "phone_card_writer")
    with tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.abspath(args.image))) as tmp:
        files = make_files(tmp)
        runs = write_card(args.image, args.size_mib, files, writer, tmp)
        manifest = []
        for folder, name, path, fields in files:
            data = open(path, "rb").read()
            manifest.append(dict(folder=folder, name=name, size=len(data), sha256=hashlib.sha256(data).hexdigest(),
                                 runs=runs.get(name, 0), deleted=False, **fields))
            if args.keep:
                os.makedirs(os.path.join(args.keep, folder), exist_ok=True)
                shutil.copyfile(path, os.path.join(args.keep, folder, name))
        # Deleted: two fragmented movies, a HEIC and a WebP, as a driver deletes
        # (entries and bitmap; the clusters keep their bytes).
        fragmented_movies = [m for m in manifest if m["runs"] > 1 and m["name"].lower().endswith((".mp4", ".mov"))
                             and not m.get("cut")]
        doomed = fragmented_movies[:2] + [m for m in manifest if m["name"].endswith(".heic")][:1] + \
            [m for m in manifest if m["name"].endswith(".webp")][:1]
        # The writer lays out the same commands the same way: again, with the deletes.
        write_card(args.image, args.size_mib, files, writer, tmp, [(m["folder"], m["name"]) for m in doomed])
        for m in doomed:
            m["deleted"] = True
    check = subprocess.run(["fsck.exfat", "-n", args.image], capture_output=True, text=True)
    with open(args.image + ".manifest", "w") as f:
        json.dump(manifest, f, indent=1)
    print(f"{args.image}: {len(manifest)} files, {sum(m['runs'] > 1 for m in manifest)} fragmented, "
          f"{sum(m['deleted'] for m in manifest)} deleted; fsck.exfat -n: exit {check.returncode}")


def hashes_under(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found.setdefault(hashlib.sha256(f.read()).hexdigest(), []).append(path)
    return found


def measure(args):
    manifest = json.load(open(args.image + ".manifest"))
    out = args.out or tempfile.mkdtemp(prefix="phone-card-", dir="/tmp")
    tools = {
        "vx5-recover": lambda d: [args.recover, args.image, d],
        "tsk_recover -e": lambda d: ["tsk_recover", "-e", args.image, d],
        "PhotoRec": lambda d: ["photorec", "/d", os.path.join(d, "recup"), "/cmd", args.image, "search"],
    }
    intact = [m for m in manifest if not m.get("cut")]
    print("| | Exact of %d intact | Named | Deleted and fragmented | Repaired decode | Time |" % len(intact))
    print("|---|---|---|---|---|---|")
    for tool, command in tools.items():
        folder = os.path.join(out, tool.split()[0])
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        begin = time.monotonic()
        subprocess.run(command(folder), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall = time.monotonic() - begin
        found = hashes_under(folder)
        exact = sum(m["sha256"] in found for m in intact)
        named = sum(any(os.path.basename(p) == m["name"] for p in found.get(m["sha256"], [])) for m in intact)
        deleted_fragmented = [m for m in intact if m["deleted"] and m["runs"] > 1]
        df = sum(m["sha256"] in found for m in deleted_fragmented)
        repaired = []
        for m in manifest:
            if not m.get("cut"):
                continue
            stem = os.path.splitext(m["name"])[0]
            best = 0
            for root, _, names in os.walk(folder):
                for name in names:
                    if name.endswith("(repaired).mp4") and name.startswith(stem + " "):
                        best = max(best, frames_of(os.path.join(root, name)))
            repaired.append(f"{min(best, m['written_frames'])}/{m['written_frames']}")
        print(f"| {tool} | {exact} | {named} | {df} of {len(deleted_fragmented)} | {', '.join(repaired)} | "
              f"{wall:.1f} s |")
    if not args.out:
        shutil.rmtree(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("image")
    parser.add_argument("recover", nargs="?")
    parser.add_argument("--measure", action="store_true")
    parser.add_argument("--size-mib", type=int, default=512)
    parser.add_argument("--keep")
    parser.add_argument("--out")
    parser.add_argument("--writer", help="phone_card_writer (default: build/bench/phone_card_writer)")
    args = parser.parse_args()
    if args.measure:
        if not args.recover:
            sys.exit("--measure needs the path of vx5-recover")
        measure(args)
    else:
        build(args)


if __name__ == "__main__":
    main()
