#!/usr/bin/env python3
"""Counts the wizard controllers' members that only forward a call.

A member of VXBaseController (src/VXApp) or VXController (gui/) forwards when
its whole body is one call, perhaps returned, that hands the member's own
parameters on unchanged, in order, to a function of one of its fields (F...),
of a base class, or to a free function:
    { return FDestination.targetDirectory(category); }
    { FSettings.set(key, value); }
    { return FRecorders ? FRecorders->count() : 0; }      (a null guard)
    { return VXBaseController::oem(); }
Overrides count as well: an interface member that only forwards is still one
the interface could do without. Bodies are read from the class headers
(inline) and the class's .cpp files. Prints each forwarder, then the counts.

Usage: tools/count-forwarders.py [repo root]   (default: the current folder)
"""
import glob
import os
import re
import sys

CLASSES = {
    "VXBaseController": ("src/VXApp/VXBaseController.h", "src/VXApp/VXBaseController*.cpp"),
    "VXController": ("gui/VXController.h", "gui/VXController*.cpp"),
}

CALL = r"(?:\*?(?:F\w+(?:\.|->)|\w+::|\(\*F\w+\)\.)?[A-Za-z_]\w*(?:<[^<>]*>)?\s*\((?P<args>[^;]*)\))"


def strip_comments(text):
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r"/\*.*?\*/", "", text, flags=re.S)


def matching(text, pos, open_char, close_char):
    depth = 0
    for i in range(pos, len(text)):
        if text[i] == open_char:
            depth += 1
        elif text[i] == close_char:
            depth -= 1
            if depth == 0:
                return i
    return -1


def param_names(params):
    names = []
    depth = 0
    part = ""
    for ch in params + ",":
        if ch in "<(":
            depth += 1
        elif ch in ">)":
            depth -= 1
        if ch == "," and depth == 0:
            part = part.split("=")[0].strip()
            if part and part != "void":
                match = re.search(r"(\w+)\s*(?:\[\s*\])?$", part)
                if match and not re.fullmatch(r"(const|int|bool|unsigned|float|double)", match.group(1)):
                    names.append(match.group(1))
                elif part:
                    names.append(None)  # an unnamed parameter
            part = ""
        else:
            part += ch
    return names


def is_forwarder(params, body):
    body = " ".join(body.split())
    if body.count(";") != 1 or not body.endswith(";") or re.search(r"\b(if|for|while|switch)\b", body):
        return False
    statement = body[:-1].strip()
    if statement.startswith("return "):
        statement = statement[len("return "):].strip()
    guard = re.fullmatch(r"F\w+\s*\?\s*(?P<call>.+?)\s*:\s*[\w:{}\"']+", statement)
    if guard:
        statement = guard.group("call")
    match = re.fullmatch(CALL, statement)
    # A smart pointer's get() is an accessor, not a call handed on.
    if not match or re.search(r"\.get\(\)$", statement):
        return False
    args = [a.strip() for a in match.group("args").split(",") if a.strip()]
    names = param_names(params)
    return None not in names and args == names


def members(root, cls, header, sources):
    found = {}
    text = strip_comments(open(os.path.join(root, header), encoding="utf-8").read())
    start = re.search(r"\bclass\s+" + cls + r"\b[^;{]*\{", text)
    end = matching(text, start.end() - 1, "{", "}")
    body = text[start.end():end]
    declared = set()
    for match in re.finditer(r"\b(~?[A-Za-z_]\w*)\s*\(", body):
        name = match.group(1)
        if name in ("if", "return", "for", "while", "switch", "sizeof", "static_cast", "decltype"):
            continue
        close = matching(body, match.end() - 1, "(", ")")
        rest = body[close + 1:close + 80]
        head = re.match(r"\s*(const)?\s*(override)?\s*(final)?\s*(\{|;|=|:)", rest)
        if not head:
            continue
        declared.add(name)
        if head.group(4) == "{":
            open_at = close + 1 + rest.index("{")
            shut = matching(body, open_at, "{", "}")
            if is_forwarder(body[match.end():close], body[open_at + 1:shut]):
                found[name] = header
    for path in sorted(glob.glob(os.path.join(root, sources))):
        text = strip_comments(open(path, encoding="utf-8").read())
        for match in re.finditer(r"\b" + cls + r"::(~?\w+)\s*\(", text):
            close = matching(text, match.end() - 1, "(", ")")
            rest = text[close + 1:close + 120]
            head = re.match(r"\s*(const)?\s*(\{)", rest)
            if not head:
                continue
            open_at = close + 1 + rest.index("{")
            shut = matching(text, open_at, "{", "}")
            if is_forwarder(text[match.end():close], text[open_at + 1:shut]):
                found[match.group(1)] = os.path.relpath(path, root)
    return declared, found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    total = 0
    for cls, (header, sources) in CLASSES.items():
        declared, found = members(root, cls, header, sources)
        for name in sorted(found):
            print(f"{cls}::{name}  ({found[name]})")
        print(f"{cls}: {len(found)} forwarding of {len(declared)} member names")
        total += len(found)
    print(f"total forwarding: {total}")


if __name__ == "__main__":
    main()
