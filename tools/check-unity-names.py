#!/usr/bin/env python3
"""Fails when two sources of one target give a file-private name the same
spelling.

The build compiles each target's sources several to a unit, so the names a
file keeps to itself (an unnamed namespace, a static function or variable)
meet those of the other files in its unit. The same name twice is a compile
error at best; at worst, two private helpers of different signatures become
one overload set and a call silently picks the other file's helper. A test
file keeps its body in a namespace of its own and is left out here.

Usage: check-unity-names.py BUILD_DIR SOURCE_DIR (reads the build's
compile_commands.json).
"""
import collections, json, os, re, sys

DECL = re.compile(r'^(?:template\s*<[^>]*>\s*)?(?:(?:static|inline|constexpr|const|constinit|thread_local|extern|\[\[\w+\]\])\s+)*'
                  r'(?:struct|class|union|enum(?:\s+class)?|(?:[\w:<>,\s\*&]+?[\s\*&]))\s*(\w+)\s*(?:[=({;\[:]|$)')
# A type alias may be repeated as long as it names the same type (and a
# different one is a compile error), so aliases and using-declarations are
# not counted.
TYPE = re.compile(r'^(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)')
STATIC = re.compile(r'^static\s+(?:inline\s+|constexpr\s+|const\s+)*[\w:<>,\s\*&]+?[\s\*&](\w+)\s*[=({;\[]')
SKIP = {'operator', 'namespace', 'return', 'if', 'for', 'while', 'switch', 'std', 'using'}


def private_names(path):
    """Names declared at the top level of the file's unnamed namespaces, and
    static names at namespace scope."""
    names = set()
    depth, anon = 0, []
    try:
        lines = open(path, encoding='utf-8', errors='replace').read().split('\n')
    except OSError:
        return names
    in_comment = False
    for line in lines:
        code = line
        if in_comment:
            if '*/' not in code:
                continue
            code = code.split('*/', 1)[1]
            in_comment = False
        code = re.sub(r'//.*', '', code)
        code = re.sub(r'"(?:\\.|[^"\\])*"', '""', code)
        code = re.sub(r"'(?:\\.|[^'\\])*'", "''", code)
        if '/*' in code:
            in_comment = '*/' not in code.split('/*', 1)[1]
            code = code.split('/*', 1)[0]
        stripped = code.strip()
        at_top = anon and depth == anon[-1] and not line.startswith((' ', '\t'))
        if at_top and stripped.startswith('using ') and '=' not in stripped and 'namespace' not in stripped:
            # the same using-declaration may repeat; another entity of its name may not
            m = re.match(r'using\s+([\w:]+::(\w+))\s*;', stripped)
            if m:
                names.add((m.group(2), m.group(1)))
        elif at_top and stripped and not stripped.startswith('using '):
            m = TYPE.match(stripped) or DECL.match(stripped)
            if m and m.group(1) not in SKIP:
                names.add((m.group(1), path))
        elif not anon and not line.startswith((' ', '\t')):
            m = STATIC.match(stripped)
            if m:
                names.add((m.group(1), path))
        if re.match(r'^namespace\s*\{', stripped):
            anon.append(depth + 1)
        for ch in code:
            if ch == '{':
                depth += 1
            elif ch == '}':
                depth -= 1
                if anon and depth < anon[-1]:
                    anon.pop()
    return names


def test_body_at_top(path):
    """True when a test file declares something outside a namespace of its
    own: an unnamed namespace or a test at the top of the file."""
    depth = 0
    for line in open(path, encoding='utf-8', errors='replace'):
        code = re.sub(r'//.*', '', line)
        if depth == 0 and re.match(r'^(namespace\s*\{|TEST(_F|_P)?\s*\()', code.strip()):
            return True
        depth += code.count('{') - code.count('}')
    return False


def main():
    build, source = sys.argv[1], os.path.realpath(sys.argv[2])
    commands = json.load(open(os.path.join(build, 'compile_commands.json')))
    targets = collections.defaultdict(set)
    for entry in commands:
        m = re.search(r'CMakeFiles/([^/]+)\.dir/', entry.get('output', '') or entry['command'])
        if not m:
            continue
        if 'Unity/unity_' in entry['file']:
            for inc in re.findall(r'#include "([^"]+)"', open(entry['file']).read()):
                targets[m.group(1)].add(inc)
        else:
            targets[m.group(1)].add(entry['file'])
    faults = 0
    for target, files in sorted(targets.items()):
        seen = collections.defaultdict(list)
        for f in sorted(files):
            inside = os.path.relpath(os.path.realpath(f), source)
            if inside.startswith('tests/') and not inside.startswith('tests/TestKit/') \
                    and not os.path.exists(f[:-4] + '.h'):
                if not inside.startswith('tests/Fuzz/') and test_body_at_top(f):
                    faults += 1
                    print(f'{target}: {inside} keeps tests or an unnamed namespace outside '
                          'a namespace of its own (namespace <File>File { ... } after the includes)')
                continue
            for name, entity in private_names(f):
                seen[name].append((f, entity))
        for name, found in sorted(seen.items()):
            where = sorted({f for f, _ in found})
            if len(where) > 1 and len({entity for _, entity in found}) > 1:
                faults += 1
                print(f'{target}: private name "{name}" in ' + ', '.join(os.path.relpath(w, source) for w in where))
    if faults:
        print(f'{faults} faults: a unit of several files would mix these names; rename them after what they hold')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
