#!/usr/bin/env python3
"""Counts the bare-bool results left in src/ headers.

A declaration counts when it returns plain `bool` without [[nodiscard]],
is not a predicate (its name asks a question: is..., has..., can...) and is
not a const member (an accessor or a query). What it counts are the results
a caller may drop without the compiler saying so. -v lists them.
"""
import glob
import os
import re
import sys

DECLARATION = re.compile(
    r'^\s*(?:virtual\s+|static\s+|inline\s+|constexpr\s+|friend\s+|explicit\s+)*bool\s+([A-Za-z_][\w:]*)\s*\(')
PREDICATE = re.compile(
    r'^(is|has|can|should|was|were|are|needs?|contains|matches|looks|equals|operator|allows|uses|wants|supports|'
    r'exists|in[A-Z]|fits|get|empty|valid|same|enabled|any|all|known|less)')


def declarations(root):
    for path in sorted(glob.glob(os.path.join(root, 'src', '**', '*.h'), recursive=True)):
        with open(path, errors='replace') as f:
            lines = f.readlines()
        for i, line in enumerate(lines):
            match = DECLARATION.match(line)
            if not match or 'nodiscard' in line or (i > 0 and lines[i - 1].strip().endswith('[[nodiscard]]')):
                continue
            if PREDICATE.match(match.group(1).split('::')[-1]):
                continue
            # The declaration up to its body or end: a const member is a query.
            text = ''.join(lines[i:i + 4])
            head = re.split(r'[{;]', text, maxsplit=1)[0]
            if re.search(r'\)\s*const\b', head):
                continue
            yield os.path.relpath(path, root), i + 1, line.strip()


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = list(declarations(root))
    if '-v' in sys.argv:
        for path, line, text in found:
            print(f'{path}:{line}: {text}')
    print(len(found))


if __name__ == '__main__':
    main()
