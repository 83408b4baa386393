#!/usr/bin/env python3
"""Generates the content-type table and the definition-only recognizers.

Reads the content-type table (the main table and the search-pattern table) from
a Markdown document and writes three C++ sources below src/:

  ContentAnalysis/ContentTypeTable.h / .cpp   the 183 definitions, their row
                                              numbers and recognizer class names
  ContentRecognizers/DefinitionOnlyRecognizers.h
                                              the recognizer class names of the
                                              rows found by their signature and
                                              sized until the next file, as
                                              aliases of one class template

The rows the program added later (tools/content-types-added.md: a "Main table:"
of the same columns, numbered on from the first table's last row, and "File
types added to rows:", file types appended to a row's list) are read after
TABLE.md, so no row of the first table moves. A file type stays in one row at
most, so that a file type names its content type.

The generated sources are committed; the build never runs this script.
Usage: tools/gen_content_types.py TABLE.md [SRC_DIR]
"""

import os
import re
import sys

ROW_COUNT = 183
PRIORITIES = {50, 100, 150, 200, 250, 255}
FLAGS = {0, 2, 4, 6}
MAX_SIGNATURES = 12
MAX_SIGNATURE_LENGTH = 32
MAX_FILE_TYPES = 32
MAX_PATTERNS = 8
MAX_PATTERN_LENGTH = 16
MAX_NAME_LENGTH = 47
CLASS_PREFIX = "ContentRecognizer"
ADDED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "content-types-added.md")


class Row:
    def __init__(self, index, name, class_name, priority, validation, size_method,
                 flags, min_size, max_size, signatures, file_types):
        self.index = index
        self.name = name
        self.class_name = class_name
        self.priority = priority
        self.validation = validation
        self.size_method = size_method
        self.flags = flags
        self.min_size = min_size
        self.max_size = max_size
        self.signatures = signatures   # list of (offset, [bytes])
        self.file_types = file_types   # list of short names
        self.patterns = []             # list of [bytes]

    @property
    def short(self):
        return self.class_name[len(CLASS_PREFIX):]

    @property
    def definition_only(self):
        return (self.validation == 0 and self.size_method == 1 and self.priority == 255
                and self.flags == 0)


def fail(message):
    sys.exit("gen_content_types: " + message)


def cells(line):
    parts = [c.strip() for c in line.strip().split("|")]
    return parts[1:-1]


def parse_hex(text, where):
    text = text.strip()
    if not text:
        return []
    out = []
    for word in text.split():
        if not re.fullmatch(r"[0-9A-Fa-f]{2}", word):
            fail(f"{where}: '{word}' is not a hexadecimal byte")
        out.append(int(word, 16))
    return out


def parse_signatures(text, where):
    signatures = []
    for part in text.split(";"):
        part = part.strip()
        offset = 0
        m = re.fullmatch(r"at (\d+):(.*)", part)
        if m:
            offset = int(m.group(1))
            part = m.group(2)
        data = parse_hex(part, where)
        if not 1 <= len(data) <= MAX_SIGNATURE_LENGTH:
            fail(f"{where}: signature of {len(data)} bytes")
        signatures.append((offset, data))
    if not 1 <= len(signatures) <= MAX_SIGNATURES:
        fail(f"{where}: {len(signatures)} signatures")
    return signatures


def unquote(text, where):
    m = re.fullmatch(r'"(.*)"', text)
    if not m:
        fail(f"{where}: expected a quoted name, got {text}")
    return m.group(1)


def unbacktick(text, where):
    m = re.fullmatch(r"`([A-Za-z0-9_]+)`", text.strip())
    if not m:
        fail(f"{where}: expected a `name`, got {text}")
    return m.group(1)


def section(lines, title):
    """The lines of the top-level section whose heading ends with `title`."""
    start = None
    for i, line in enumerate(lines):
        if start is None and line.startswith("# ") and line.rstrip().endswith(title):
            start = i
        elif start is not None and line.startswith("# "):
            return lines[start:i]
    if start is None:
        fail(f"no section '{title}'")
    return lines[start:]


def table_after(lines, caption):
    try:
        i = next(n for n, line in enumerate(lines) if line.strip() == caption)
    except StopIteration:
        fail(f"no table '{caption}'")
    rows = []
    for line in lines[i + 1:]:
        if line.startswith("|"):
            rows.append(cells(line))
        elif rows:
            break
    # header and separator
    return rows[2:]


def parse_main_rows(table, rows):
    for c in table:
        if len(c) != 11:
            fail(f"main table row with {len(c)} cells: {c}")
        where = f"row {c[0]}"
        index = int(c[0])
        if index != len(rows):
            fail(f"{where}: expected index {len(rows)}")
        file_types = [unbacktick(t, where) for t in c[10].split(",")]
        if not 1 <= len(file_types) <= MAX_FILE_TYPES:
            fail(f"{where}: {len(file_types)} file types")
        row = Row(index, unquote(c[1], where), unbacktick(c[2], where), int(c[3]), int(c[4]),
                  int(c[5]), int(c[6]), int(c[7]), int(c[8]), parse_signatures(c[9], where),
                  file_types)
        if len(row.name) > MAX_NAME_LENGTH or '"' in row.name or "\\" in row.name:
            fail(f"{where}: name '{row.name}' does not fit")
        if not row.class_name.startswith(CLASS_PREFIX):
            fail(f"{where}: class {row.class_name}")
        if row.priority not in PRIORITIES or row.validation not in (0, 1) \
                or row.size_method not in (0, 1) or row.flags not in FLAGS:
            fail(f"{where}: unexpected priority, method or flags")
        if row.min_size > row.max_size:
            fail(f"{where}: minimum above maximum")
        rows.append(row)


def parse(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    part = section(lines, "Content-type table")

    rows = []
    parse_main_rows(table_after(part, "Main table:"), rows)
    if len(rows) != ROW_COUNT:
        fail(f"{len(rows)} rows, expected {ROW_COUNT}")

    for c in table_after(part, "Search patterns:"):
        where = f"search patterns of row {c[0]}"
        row = rows[int(c[0])]
        if unbacktick(c[1], where) != row.class_name:
            fail(f"{where}: class {c[1]} is not {row.class_name}")
        patterns = [parse_hex(p, where) for p in c[2:]]
        while patterns and not patterns[-1]:
            patterns.pop()
        if any(not 1 <= len(p) <= MAX_PATTERN_LENGTH for p in patterns) \
                or len(patterns) > MAX_PATTERNS:
            fail(f"{where}: patterns do not fit")
        row.patterns = patterns

    with open(ADDED, encoding="utf-8") as f:
        added = f.read().splitlines()
    parse_main_rows(table_after(added, "Main table:"), rows)
    for c in table_after(added, "File types added to rows:"):
        where = f"file types added to row {c[0]}"
        row = rows[int(c[0])]
        if unbacktick(c[1], where) != row.class_name:
            fail(f"{where}: class {c[1]} is not {row.class_name}")
        row.file_types += [unbacktick(t, where) for t in c[2].split(",")]
        if len(row.file_types) > MAX_FILE_TYPES:
            fail(f"{where}: {len(row.file_types)} file types")

    listed = [t for r in rows for t in r.file_types]
    if len(set(listed)) != len(listed):
        fail("a file type is listed in two rows")

    class_names = [r.class_name for r in rows]
    if len(set(class_names)) != len(class_names):
        fail("class names are not unique")
    for r in rows:
        if r.definition_only and (len(r.signatures) != 1 or r.signatures[0][0] != 0
                                  or r.file_types != [r.short]):
            fail(f"definition-only row {r.index} breaks the family's shape")
    return rows


HEADER_NOTE = "// Generated by tools/gen_content_types.py from the content-type table; do not edit.\n"


def hex_list(data):
    return ", ".join(f"0x{b:02X}" for b in data)


def c_string(text):
    return '"' + text + '"'


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def table_header(rows):
    out = [HEADER_NOTE, "#pragma once\n\n",
           '#include "ContentAnalysis/ContentTypeDefinition.h"\n\n',
           "#include <cstdint>\n\n",
           "namespace ContentRecognition {\n\n",
           "// Row numbers of the content-type table, named after the row's recognizer class\n",
           "// without its \"ContentRecognizer\" prefix. A recognizer class takes its\n",
           "// definition from its row; the register registers the rows in this order.\n",
           "enum EContentTypeRow : std::uint32_t {\n"]
    for r in rows:
        out.append(f"  ctr{r.short} = {r.index},\n")
    out.append("};\n\n")
    out.append(f"inline constexpr std::uint32_t contentTypeRowCount = {len(rows)};\n\n")
    out.append("// The definitions, indexed by EContentTypeRow; static and never written.\n")
    out.append("extern const ContentTypeDefinition contentTypeTable[contentTypeRowCount];\n\n")
    out.append("// The recognizer class of each row, without namespace (\"ContentRecognizerZOO\").\n")
    out.append("extern const char* const contentTypeClassNames[contentTypeRowCount];\n\n")
    out.append("}  // namespace ContentRecognition\n")
    return "".join(out)


def method_names(r):
    validation = ["vmSignatureOnly", "vmRecognizer"][r.validation]
    size = ["scmRecognizer", "scmUntilNextFile"][r.size_method]
    flags = {0: "0", 2: "ctfDisableWithinFile", 4: "ctfDefragmentable",
             6: "ctfDisableWithinFile | ctfDefragmentable"}[r.flags]
    return validation, size, flags


def table_source(rows):
    out = [HEADER_NOTE, '#include "ContentAnalysis/ContentTypeTable.h"\n\n',
           "namespace ContentRecognition {\n\n",
           "const ContentTypeDefinition contentTypeTable[contentTypeRowCount] = {\n"]
    for r in rows:
        validation, size, flags = method_names(r)
        out.append(f"    // {r.index} {r.class_name}\n")
        out.append("    {\n")
        out.append(f"        .Name = {c_string(r.name)},\n")
        out.append(f"        .Priority = {r.priority},\n")
        out.append(f"        .ValidationMethod = {validation},\n")
        out.append(f"        .SizeCalculationMethod = {size},\n")
        sigs = ", ".join(f"{{{off}, {len(data)}, {{{hex_list(data)}}}}}" for off, data in r.signatures)
        out.append(f"        .Signatures = {{{sigs}}},\n")
        out.append("        .UseRecognizedName = 0,\n")
        out.append(f"        .ScanFlags = {flags},\n")
        out.append(f"        .MinAllowedSize = {r.min_size}ULL,\n")
        out.append(f"        .MaxAllowedSize = {r.max_size}ULL,\n")
        types = ", ".join(f"FileInf::ft{t}" for t in r.file_types)
        out.append(f"        .FileTypes = {{{types}}},\n")
        out.append("        .Options = {},\n")
        if r.patterns:
            pats = ", ".join(f"{{{len(p)}, {{{hex_list(p)}}}}}" for p in r.patterns)
            out.append(f"        .SearchPatterns = {{{pats}}},\n")
        else:
            out.append("        .SearchPatterns = {},\n")
        out.append("    },\n")
    out.append("};\n\n")
    out.append("const char* const contentTypeClassNames[contentTypeRowCount] = {\n")
    for r in rows:
        out.append(f"    {c_string(r.class_name)},\n")
    out.append("};\n\n")
    out.append("}  // namespace ContentRecognition\n")
    return "".join(out)


def family_header(rows):
    family = [r for r in rows if r.definition_only]
    out = [HEADER_NOTE, "#pragma once\n\n",
           '#include "ContentAnalysis/ContentRecognizer.h"\n',
           '#include "ContentAnalysis/ContentTypeTable.h"\n\n',
           "namespace Utils {\nclass DataView;\n}\n\n",
           "namespace ContentRecognition {\n\n",
           "// The definition-only recognizers: their types are confirmed by the signature\n",
           "// alone and sized until the next file, so a recognizer adds nothing to the\n",
           "// base but its row of the content-type table. The scan still creates one per\n",
           "// candidate and keeps it with the waiting file.\n",
           "template <EContentTypeRow Row>\n",
           "class DefinitionOnlyRecognizer final : public ContentRecognizer {\n",
           " public:\n",
           "  explicit DefinitionOnlyRecognizer(Utils::DataView* view) : ContentRecognizer(view, &contentTypeTable[Row]) {}\n",
           "  static ContentRecognizer* create(Utils::DataView* view) { return new DefinitionOnlyRecognizer(view); }\n",
           "};\n\n",
           f"// The table's class names of the {len(family)} rows.\n"]
    for r in family:
        out.append(f"using {r.class_name} = DefinitionOnlyRecognizer<ctr{r.short}>;\n")
    out.append("\n}  // namespace ContentRecognition\n")
    return "".join(out)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    here = os.path.dirname(os.path.abspath(__file__))
    src_dir = sys.argv[2] if len(sys.argv) == 3 else os.path.join(here, "..", "src")
    rows = parse(sys.argv[1])
    write(os.path.join(src_dir, "ContentAnalysis", "ContentTypeTable.h"), table_header(rows))
    write(os.path.join(src_dir, "ContentAnalysis", "ContentTypeTable.cpp"), table_source(rows))
    write(os.path.join(src_dir, "ContentRecognizers", "DefinitionOnlyRecognizers.h"), family_header(rows))
    family = sum(1 for r in rows if r.definition_only)
    print(f"{len(rows)} rows, {family} definition-only, "
          f"{sum(1 for r in rows if r.patterns)} with search patterns")


if __name__ == "__main__":
    main()
