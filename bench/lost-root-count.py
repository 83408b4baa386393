#!/usr/bin/env python3
"""lost-root-count.py NAME.files OUTDIR [-v]

What a scan wrote into OUTDIR of a card that lost-root-cards.py made, by
content: "found" files came back byte for byte, "named" ones under their own
name, and those "at their path" below what survives of their folders: their
whole path, or A/Lost folders/N/B for a path A/.../B (N a cluster number).
-v lists the files not found.
"""
import hashlib
import os
import re
import sys


def survives(out, path):
    if out == path:
        return True
    m = re.match(r"^(.*?)Lost folders/\d+/(.*)$", out)
    return bool(m) and path.startswith(m.group(1)) and path.endswith("/" + m.group(2)) and \
        len(path) > len(m.group(1)) + len(m.group(2))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        wanted = [line.rstrip("\n").split(" ", 1) for line in f if line.strip()]
    got = {}
    total = 0
    for folder, _, names in os.walk(sys.argv[2]):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            got.setdefault(digest, []).append(os.path.relpath(path, sys.argv[2]))
            total += 1
    found = named = placed = 0
    missing = []
    for digest, path in wanted:
        outs = got.get(digest, [])
        found += bool(outs)
        named += any(os.path.basename(o) == os.path.basename(path) for o in outs)
        placed += any(survives(o, path) for o in outs)
        if not outs:
            missing.append(path)
    print("found %d named %d at their path %d of %d (files written %d)" % (found, named, placed, len(wanted), total))
    if "-v" in sys.argv[3:]:
        for path in missing:
            print("  not found:", path)


if __name__ == "__main__":
    main()
