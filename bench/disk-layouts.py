#!/usr/bin/env python3
"""disk-layouts.py VX5-RECOVER OUTDIR

The measurements of bench/README.md "Disks people bring: GPT and a zeroed
boot sector". First the GPT ones:
builds two cards with lost-root-cards.py's builders and puts each behind an
MBR and behind a GPT that sfdisk writes, then runs vx5-recover (default
options) on each disk and counts, by content, the files found byte for byte
and those named at their own path (below the volume's folder):

  exfat54-mbr   the exFAT card at sector 2048 behind an MBR (type 7)
  exfat54-gpt   the same card as Windows lays out a GPT disk: a 16 MiB
                Microsoft reserved partition first (sectors 34-32801), the
                card at sector 34816 as a basic data partition
  fat32-mbr     a FAT32 card at sector 18432 behind an 8 MiB ext4 partition
                (mkfs.ext4), MBR
  fat32-gpt     the same behind a GPT

Then a FAT16 card with its boot sector (sector 0) zeroed, lost-root-cards.py's
dcim16 (48 files), through vx5-recover by default and with --fs-search quick
and full, each timed; and the FAT32 card behind an MBR (type c at sector
2048) with its partition's sectors 0 and 6 (the boot sector and its copy)
zeroed, as a camera card that lost them, beside a sound FAT16 partition
(dcim16), the same three ways.

Needs sfdisk, mkfs.ext4 and what lost-root-cards.py needs.
"""
import hashlib
import importlib.util
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("cards", os.path.join(HERE, "lost-root-cards.py"))
cards = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cards)

MSR = "E3C9E316-0B5C-4DB8-817D-F92DF00215AE"
BASIC = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"
LINUX = "0FC63DAF-8483-4772-8E79-3D69D8477DE4"


def disk(out, name, card, label, before, card_type, start, ext4):
    image = os.path.join(out, name + ".img")
    card_bytes = os.path.getsize(card)
    with open(image, "wb") as f:
        f.truncate(start * 512 + card_bytes + (1 << 20))
    script = "label: %s\n" % label + ("first-lba: 34\n" if label == "gpt" else "") + "".join(before)
    script += "start=%d, size=%d, type=%s\n" % (start, card_bytes // 512, card_type)
    subprocess.run(["sfdisk", "-q", "--no-reread", "--no-tell-kernel", image], input=script.encode(), check=True,
                   stdout=subprocess.DEVNULL)
    if ext4:
        cards.run(["mkfs.ext4", "-q", "-F", "-E", "offset=%d" % (2048 * 512), image, "8M"])
    cards.run(["dd", "if=" + card, "of=" + image, "bs=1M", "seek=%d" % (start * 512), "oflag=seek_bytes",
               "conv=notrunc,sparse", "status=none"])
    return image


def count(listing, folder):
    with open(listing) as f:
        wanted = [line.rstrip("\n").split(" ", 1) for line in f if line.strip()]
    got = {}
    for top, _, names in os.walk(folder):
        for n in names:
            path = os.path.join(top, n)
            with open(path, "rb") as f:
                got.setdefault(hashlib.sha256(f.read()).hexdigest(), []).append(os.path.relpath(path, folder))
    found = [p for d, p in wanted if d in got]
    named = sorted(p for d, p in wanted if any(o.split(os.sep, 1)[-1] == p for o in got.get(d, [])))
    return len(wanted), len(found), named


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    recover, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.makedirs(out, exist_ok=True)
    cards.exfat_card(out, "exfat54")
    cards.fat_card(out, "fat32", ["mkfs.vfat", "-C", "-F", "32"], 64 * 1024,
                   [("", cards.named(cards.others[:10])), ("DCIM", []),
                    ("DCIM/100CANON", cards.named(cards.jpgs[:30], "IMG_%04d"))])
    exfat, fat32 = os.path.join(out, "exfat54.img"), os.path.join(out, "fat32.img")
    layouts = [
        ("exfat54-mbr", exfat, "dos", [], "7", 2048, False),
        ("exfat54-gpt", exfat, "gpt", ["start=34, size=32768, type=%s\n" % MSR], BASIC, 34816, False),
        ("fat32-mbr", fat32, "dos", ["start=2048, size=16384, type=83\n"], "c", 18432, True),
        ("fat32-gpt", fat32, "gpt", ["start=2048, size=16384, type=%s\n" % LINUX], BASIC, 18432, True),
    ]
    named_sets = {}
    print("| disk | files | found | named at their path | same named files as MBR |")
    print("|---|---|---|---|---|")
    for name, card, label, before, card_type, start, ext4 in layouts:
        image = disk(out, name, card, label, before, card_type, start, ext4)
        result = os.path.join(out, name + ".out")
        subprocess.run([recover, "--quiet", image, result], check=False, stdout=subprocess.DEVNULL)
        total, found, named = count(os.path.join(out, os.path.basename(card)[:-4] + ".files"), result)
        named_sets[name] = named
        twin = named_sets.get(name.replace("-gpt", "-mbr")) if name.endswith("-gpt") else None
        same = "-" if twin is None else ("yes" if twin == named else "no")
        print("| %s | %d | %d | %d | %s |" % (name, total, found, len(named), same))

    cards.fat_card(out, "dcim16", ["mkfs.vfat", "-C", "-F", "16", "-s", "4"], 32 * 1024,
                   [("", cards.named(cards.others[10:23])), ("DCIM", []),
                    ("DCIM/100CANON", cards.named(cards.jpgs[:20], "IMG_%04d")),
                    ("DCIM/101CANON", cards.named(cards.jpgs[20:35], "IMG_%04d", 21))])
    zeroed = os.path.join(out, "dcim16-boot.img")
    cards.run(["cp", "--sparse=always", os.path.join(out, "dcim16.img"), zeroed])
    with open(zeroed, "r+b") as f:
        f.write(bytes(512))
    print()
    print("| dcim16, sector 0 zeroed | files | found | named at their path | seconds |")
    print("|---|---|---|---|---|")
    searches = (("default", []), ("--fs-search quick", ["--fs-search", "quick"]),
                ("--fs-search full", ["--fs-search", "full"]))
    for label, extra in searches:
        result = os.path.join(out, "dcim16-boot-%s.out" % (extra[-1] if extra else "default"))
        began = time.monotonic()
        subprocess.run([recover, "--quiet"] + extra + [zeroed, result], check=False, stdout=subprocess.DEVNULL)
        seconds = time.monotonic() - began
        total, found, named = count(os.path.join(out, "dcim16.files"), result)
        print("| %s | %d | %d | %d | %.1f |" % (label, total, found, len(named), seconds))

    # The camera card: FAT32 at sector 2048, dcim16 behind it; the FAT32
    # partition's sectors 0 and 6 zeroed.
    card_sectors = os.path.getsize(fat32) // 512
    second = 2048 + card_sectors
    image = disk(out, "camera-mbr", fat32, "dos", [], "c", 2048, False)
    with open(image, "r+b") as f:
        f.truncate((second + os.path.getsize(os.path.join(out, "dcim16.img")) // 512 + 2048) * 512)
    script = "label: dos\nstart=2048, size=%d, type=c\nstart=%d, size=%d, type=6\n" % (
        card_sectors, second, os.path.getsize(os.path.join(out, "dcim16.img")) // 512)
    subprocess.run(["sfdisk", "-q", "--no-reread", "--no-tell-kernel", image], input=script.encode(), check=True,
                   stdout=subprocess.DEVNULL)
    cards.run(["dd", "if=" + os.path.join(out, "dcim16.img"), "of=" + image, "bs=1M", "seek=%d" % (second * 512),
               "oflag=seek_bytes", "conv=notrunc,sparse", "status=none"])
    with open(image, "r+b") as f:
        for sector in (2048, 2048 + 6):
            f.seek(sector * 512)
            f.write(bytes(512))
    print()
    print("| FAT32 behind an MBR, sectors 0 and 6 zeroed, FAT16 beside it | files | found | named at their path "
          "| of them the FAT16's | seconds |")
    print("|---|---|---|---|---|---|")
    with open(os.path.join(out, "fat32.files")) as f32, open(os.path.join(out, "dcim16.files")) as f16:
        both = os.path.join(out, "camera-mbr.files")
        with open(both, "w") as f:
            f.write(f32.read() + f16.read())
    for label, extra in searches:
        result = os.path.join(out, "camera-mbr-%s.out" % (extra[-1] if extra else "default"))
        began = time.monotonic()
        subprocess.run([recover, "--quiet"] + extra + [image, result], check=False, stdout=subprocess.DEVNULL)
        seconds = time.monotonic() - began
        total, found, named = count(both, result)
        _, _, named16 = count(os.path.join(out, "dcim16.files"), result)
        print("| %s | %d | %d | %d | %d | %.1f |" % (label, total, found, len(named), len(named16), seconds))


if __name__ == "__main__":
    main()
