#!/usr/bin/env python3
"""Keeps the README's layer order true, both ways.

Reads the folder list of the README's Layout section, gives every source file
the deepest listed folder that holds it, resolves each #include "..." the way
the build does (the including file's folder, src/, platform/, the project
root, gui/, tests/) and reports:

- every include of a folder further down the list;
- every header and source file under src/ that names a wx type or includes a
  wx/ header: the toolkit belongs to gui/ (and to src/Image/WxPicture/, which adapts
  pictures to it and is the one folder below gui/ that may);
- every gui/ file that defines a member of a class declared under src/ (an
  upward link that no include shows);
- every include cycle between files, a header and its .cpp counted as one
  unit. The few cycles still tolerated are listed in
  tools/check-layers-cycles.txt, at most five, each with its reason; one of
  those may shrink or go, a new one or a grown one fails.

Exit status 1 when there is a fault. Usage: check-layers.py [PROJECT_DIR]
"""
import os
import re
import sys

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".mm")
HEADER_ENDINGS = (".h", ".hpp")
# Folders under src/ whose files may name toolkit types.
WX_ALLOWED = ("src/Image/WxPicture/",)


def layers_from_readme(root):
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


def strip_comments_and_strings(text):
    """The text with comments and string and character literals blanked,
    newlines kept so that line numbers stay right."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)

    def blank(match):
        kept = match.group(0)
        if kept.startswith('"'):
            return '""'
        return re.sub(r"[^\n]", " ", kept)

    return pattern.sub(blank, text)


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
WX_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](wx/[^>"]+)[>"]', re.M)
WX_NAME = re.compile(r"\bwx\w+")
CLASS_DECLARATION = re.compile(r"\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)\s*(?:final\s*)?[:{]")
QUALIFIED_CALL = re.compile(r"((?:\w+\s*::\s*)+)(~?\w+|operator\b[^(;{}]*?)\s*\(")


def namespace_scope_offsets(code):
    """For each offset of the code, whether it lies outside every brace
    pair other than a namespace's (or extern "C"'s)."""
    scope = bytearray(len(code))
    stack = []
    outside = 0  # braces on the stack that are not a namespace's
    last_end = 0
    for match in re.finditer(r"[{}]", code):
        start = match.start()
        if outside == 0:
            scope[last_end:start] = b"\x01" * (start - last_end)
        if match.group(0) == "{":
            before = code[max(0, start - 200):start]
            is_namespace = re.search(r"(\bnamespace(\s+[\w:]+)?|\bextern\s+\"\")\s*$", before) is not None
            stack.append(is_namespace)
            if not is_namespace:
                outside += 1
        elif stack:
            if not stack.pop():
                outside -= 1
        last_end = match.end()
    if outside == 0:
        scope[last_end:] = b"\x01" * (len(code) - last_end)
    return scope


def member_definitions(code):
    """(line, class, member) of every out-of-class member definition at
    namespace scope: `Foo::bar(` after a type, not a call in an
    initialiser or an argument."""
    scope = namespace_scope_offsets(code)
    found = []
    for match in QUALIFIED_CALL.finditer(code):
        if not scope[match.start()]:
            continue
        before = code[:match.start()].rstrip()
        previous = before[-1:] if before else ";"
        if not (previous.isalnum() or previous in "_>*&;}{"):
            continue
        if previous.isalnum() or previous == "_":
            word = re.search(r"(\w+)$", before).group(1)
            if word in ("return", "new", "delete", "throw", "case", "else", "co_return"):
                continue
        qualifier = [part.strip() for part in match.group(1).split("::") if part.strip()]
        found.append((line_of(code, match.start()), qualifier[-1], match.group(2).strip()))
    return found


def strongly_connected(graph):
    """Tarjan's components of more than one node, iteratively."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    result.append(sorted(component))
    return result


def cycle_path(graph, component):
    """One cycle through the component's first unit, as a list of units."""
    members = set(component)
    start = component[0]
    previous = {start: None}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for child in sorted(graph.get(node, ())):
            if child == start:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if child in members and child not in previous:
                previous[child] = node
                queue.append(child)
    return component + [start]


# The most include cycles tools/check-layers-cycles.txt may tolerate.
MAX_TOLERATED_CYCLES = 5


def known_cycles(root, faults=None):
    """The units of each tolerated cycle. A line without its reason (after
    "#"), and more lines than MAX_TOLERATED_CYCLES, are faults."""
    path = os.path.join(root, "tools", "check-layers-cycles.txt")
    if not os.path.isfile(path):
        return []
    known = []
    for number, text in enumerate(open(path, encoding="utf-8"), 1):
        units, _, reason = text.partition("#")
        units = units.split()
        if not units:
            continue
        known.append(set(units))
        if faults is not None and not reason.strip():
            faults.append(f"tools/check-layers-cycles.txt:{number}: a tolerated cycle without its reason")
    if faults is not None and len(known) > MAX_TOLERATED_CYCLES:
        faults.append(f"tools/check-layers-cycles.txt: {len(known)} tolerated include cycles, at most "
                      f"{MAX_TOLERATED_CYCLES}: break one (move a declaration, split a header) before adding")
    return known


def check(root):
    """(faults, notes, summary) of the tree at root."""
    layers = layers_from_readme(root)
    if len(layers) < 10:
        sys.exit(f"check-layers: found only {len(layers)} folders in the README's Layout list")

    def relative(path):
        return os.path.relpath(path, root).replace(os.sep, "/")

    def layer_of(path):
        rel = relative(path)
        best = None
        for index, folder in enumerate(layers):
            if rel.startswith(folder) and (best is None or len(folder) > len(layers[best])):
                best = index
        return best

    roots = [os.path.join(root, d) for d in ("src", "platform", "", "gui", "tests")]
    files = []
    for index, folder in enumerate(layers):
        for directory, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                path = os.path.join(directory, name)
                if name.endswith(SOURCE_ENDINGS) and layer_of(path) == index:
                    files.append(path)

    faults = []
    texts = {path: open(path, encoding="utf-8", errors="replace").read() for path in files}
    codes = {path: strip_comments_and_strings(text) for path, text in texts.items()}
    unit_graph = {}
    edge_file = {}

    def unit(path):
        return os.path.splitext(relative(path))[0]

    for path in files:
        own = layer_of(path)
        unit_graph.setdefault(unit(path), set())
        for target in INCLUDE.findall(texts[path]):
            for base in [os.path.dirname(path)] + roots:
                candidate = os.path.normpath(os.path.join(base, target))
                if os.path.isfile(candidate):
                    break
            else:
                continue  # generated in the build folder
            theirs = layer_of(candidate)
            if theirs is not None and theirs > own:
                faults.append(f"{relative(path)}: includes {target} ({layers[theirs]} is below {layers[own]})")
            if candidate.endswith(SOURCE_ENDINGS) and unit(candidate) != unit(path):
                unit_graph[unit(path)].add(unit(candidate))
                edge_file.setdefault((unit(path), unit(candidate)), (relative(path), target))

    # The toolkit stays above src/.
    for path in files:
        rel = relative(path)
        if not rel.startswith("src/") or rel.startswith(WX_ALLOWED):
            continue
        kind = "header" if rel.endswith(HEADER_ENDINGS) else "file"
        for match in WX_INCLUDE.finditer(texts[path]):
            faults.append(f"{rel}:{line_of(texts[path], match.start())}: includes <{match.group(1)}> "
                          f"(a src/ {kind} stays free of the toolkit)")
        code = re.sub(r"^\s*#\s*include[^\n]*", "", codes[path], flags=re.M)
        named = set()
        for match in WX_NAME.finditer(code):
            if match.group(0) in named:
                continue  # the first place of each name is enough
            named.add(match.group(0))
            faults.append(f"{rel}:{line_of(code, match.start())}: names {match.group(0)} "
                          f"(a src/ {kind} stays free of the toolkit)")

    # No class of src/ is completed in gui/.
    src_classes, gui_classes = set(), set()
    for path in files:
        rel = relative(path)
        target = src_classes if rel.startswith("src/") else gui_classes if rel.startswith("gui/") else None
        if target is not None:
            target.update(CLASS_DECLARATION.findall(codes[path]))
    upward = src_classes - gui_classes
    for path in files:
        rel = relative(path)
        if not rel.startswith("gui/"):
            continue
        for line, owner, member in member_definitions(codes[path]):
            if owner in upward:
                faults.append(f"{rel}:{line}: defines {owner}::{member}, a member of a class declared "
                              "under src/")

    # No include cycles.
    notes = []
    known = known_cycles(root, faults)
    cycles = strongly_connected(unit_graph)
    still_known = set()
    for component in cycles:
        owner = next((i for i, entry in enumerate(known) if set(component) <= entry), None)
        if owner is not None:
            still_known.add(owner)
            if set(component) != known[owner]:
                notes.append(f"known include cycle shrank to {' '.join(component)}: shorten its line in "
                             "tools/check-layers-cycles.txt")
            continue
        path = cycle_path(unit_graph, component)
        steps = [f"{edge_file[(a, b)][0]} includes {edge_file[(a, b)][1]}" for a, b in zip(path, path[1:])]
        faults.append("include cycle: " + "; ".join(steps) + f" (units in it: {' '.join(component)})")
    for i, entry in enumerate(known):
        if i not in still_known:
            notes.append(f"known include cycle gone: {' '.join(sorted(entry))}: remove its line from "
                         "tools/check-layers-cycles.txt")

    summary = (f"check-layers: {len(files)} files in {len(layers)} folders, {len(faults)} faults "
               f"({len(cycles)} include cycles, {len(still_known)} of them known)")
    return faults, notes, summary


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults, notes, summary = check(root)
    for fault in faults:
        print(fault)
    for note in notes:
        print("note: " + note)
    print(summary)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
