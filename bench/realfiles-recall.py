#!/usr/bin/env python3
"""realfiles-recall.py LISTING NAME=FOLDER...

How many of the files that make-realfiles-image.py listed (IMAGE.files:
offset size sha256 type name) each tool saved byte-exact: a listed file
counts when any file under the tool's FOLDER has its SHA-256. Prints one row
per type (samples by their extension) and the totals, and after them, per
tool, the listed types it missed most.
"""
import collections
import hashlib
import os
import sys


def digests(folder):
    found = set()
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            if os.path.isfile(path) and not os.path.islink(path):
                h = hashlib.sha256()
                with open(path, "rb") as f:
                    for block in iter(lambda: f.read(1 << 20), b""):
                        h.update(block)
                found.add(h.hexdigest())
    return found


def main():
    if len(sys.argv) < 3 or any("=" not in a for a in sys.argv[2:]):
        sys.exit("usage: realfiles-recall.py LISTING NAME=FOLDER...")
    listed = []
    with open(sys.argv[1]) as f:
        for line in f:
            if line.startswith("#"):
                continue
            _, size, sha, kind, name = line.split(None, 4)
            if kind == "sample":
                kind = "sample " + os.path.splitext(name.strip())[1].lower()
            listed.append((kind, int(size), sha))
    tools = [a.split("=", 1) for a in sys.argv[2:]]
    found = {name: digests(folder) for name, folder in tools}
    total = collections.Counter(kind for kind, _, _ in listed)
    exact = {name: collections.Counter(kind for kind, _, sha in listed if sha in found[name]) for name, _ in tools}
    names = [name for name, _ in tools]
    print("| type | files | " + " | ".join(names) + " |")
    print("|---|---|" + "---|" * len(names))
    shown = sorted(k for k in total if not k.startswith("sample ")) + ["samples (all)"]
    for kind in shown:
        if kind == "samples (all)":
            n = sum(v for k, v in total.items() if k.startswith("sample "))
            row = [sum(v for k, v in exact[t].items() if k.startswith("sample ")) for t in names]
        else:
            n = total[kind]
            row = [exact[t][kind] for t in names]
        print("| %s | %d | %s |" % (kind, n, " | ".join(str(r) for r in row)))
    print("| **all** | %d | %s |" % (len(listed), " | ".join("**%d**" % sum(exact[t].values()) for t in names)))
    megabytes = sum(size for _, size, _ in listed) / 1e6
    for t in names:
        got = sum(size for _, size, sha in listed if sha in found[t]) / 1e6
        print("%s: %.1f of %.1f MB byte-exact" % (t, got, megabytes))


if __name__ == "__main__":
    main()
