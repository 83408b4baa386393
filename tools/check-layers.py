#!/usr/bin/env python3
"""Keeps the README's layer order true: a folder includes only folders above it.

Reads the folder list of the README's Layout section, gives every source file
the deepest listed folder that holds it, resolves each #include "..." the way
the build does (the including file's folder, src/, platform/, the project
root, gui/, tests/) and reports every include of a folder further down the
list. Exit status 1 when there is one. Usage: check-layers.py [PROJECT_DIR]
"""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))


def layers_from_readme():
    text = open(os.path.join(root, "README.md"), encoding="utf-8").read()
    section = text.split("\n## Layout", 1)[1].split("\n## ", 1)[0]
    layers = []
    for line in section.splitlines():
        match = re.match(r"^    (\S+/)\s", line + " ")
        if match and not line.startswith("     "):
            layers.append(match.group(1))
        elif layers and not line.startswith("    ") and line.strip():
            if len(layers) > 1:
                break  # the text after the list
    return layers


layers = layers_from_readme()
if len(layers) < 10:
    sys.exit(f"check-layers: found only {len(layers)} folders in the README's Layout list")


def layer_of(path):
    rel = os.path.relpath(path, root).replace(os.sep, "/")
    best = None
    for index, folder in enumerate(layers):
        if rel.startswith(folder) and (best is None or len(folder) > len(layers[best])):
            best = index
    return best


include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
roots = [os.path.join(root, d) for d in ("src", "platform", "", "gui", "tests")]
faults = []
checked = 0
for index, folder in enumerate(layers):
    for directory, _, files in os.walk(os.path.join(root, folder)):
        for name in files:
            if not name.endswith((".h", ".hpp", ".cpp", ".cc", ".mm")):
                continue
            path = os.path.join(directory, name)
            own = layer_of(path)
            if own != index:
                continue  # a deeper listed folder owns it
            checked += 1
            text = open(path, encoding="utf-8", errors="replace").read()
            for target in include.findall(text):
                for base in [directory] + roots:
                    candidate = os.path.normpath(os.path.join(base, target))
                    if os.path.isfile(candidate):
                        break
                else:
                    continue  # generated in the build folder
                theirs = layer_of(candidate)
                if theirs is not None and theirs > own:
                    faults.append(f"{os.path.relpath(path, root)}: includes {target} "
                                  f"({layers[theirs]} is below {layers[own]})")

for fault in faults:
    print(fault)
print(f"check-layers: {checked} files in {len(layers)} folders, {len(faults)} includes against the order")
sys.exit(1 if faults else 0)
