#!/usr/bin/env python3
"""The unit name checker (tools/check-unity-names.py) on small trees: each
case holds one fault it must catch, or a near miss it must let pass."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check-unity-names.py")

# Two files of one library and a test file, none of them at fault.
CLEAN = {
    "src/Lib/A.cpp": "namespace Lib {\nnamespace {\nconstexpr int kSizeA = 4;\n"
                     "int helperA(int v) { return v + kSizeA; }\n}  // namespace\n"
                     "int a(int v) { return helperA(v); }\n}\n",
    "src/Lib/B.cpp": "namespace Lib {\nnamespace {\nusing Label = int;\nusing Log::kSpace;\n"
                     "static int unused;\n}  // namespace\nint b() { return 0; }\n}\n",
    "tests/Lib/ATest.cpp": "#include <gtest/gtest.h>\n\nnamespace ATestFile {\n\nnamespace {\n"
                           "int helperA(long v) { return 0; }\n}  // namespace\n\n"
                           "TEST(A, Adds) { EXPECT_EQ(helperA(1), 0); }\n\n}  // namespace ATestFile\n",
}
TARGETS = {"src/Lib/A.cpp": "lib", "src/Lib/B.cpp": "lib", "tests/Lib/ATest.cpp": "LibTest"}


def run(files):
    with tempfile.TemporaryDirectory() as root:
        source, build = os.path.join(root, "src-tree"), os.path.join(root, "build")
        tree = dict(CLEAN)
        tree.update(files)
        commands = []
        for path, text in tree.items():
            full = os.path.join(source, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)
            target = TARGETS.get(path, "lib" if path.startswith("src/") else "LibTest")
            commands.append({"directory": build, "file": full,
                             "command": f"c++ -c {full} -o CMakeFiles/{target}.dir/x.o",
                             "output": f"CMakeFiles/{target}.dir/x.o"})
        os.makedirs(build)
        with open(os.path.join(build, "compile_commands.json"), "w", encoding="utf-8") as out:
            json.dump(commands, out)
        done = subprocess.run([sys.executable, CHECKER, build, source], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckUnityNamesTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, out = run({})
        self.assertEqual(code, 0, out)

    def test_faults_are_caught(self):
        cases = [
            ("a private constant in two files",
             {"src/Lib/C.cpp": "namespace Lib {\nnamespace {\nconstexpr int kSizeA = 8;\n}\n}\n"}, '"kSizeA"'),
            ("private helpers of one name and other parameters",
             {"src/Lib/C.cpp": "namespace Lib {\nnamespace {\nint helperA(long v) { return 0; }\n}\n}\n"},
             '"helperA"'),
            ("a static function beside another file's private one",
             {"src/Lib/C.cpp": "static int helperA(char v) { return v; }\n"}, '"helperA"'),
            ("a using-declaration of a name another file defines",
             {"src/Lib/C.cpp": "namespace Lib {\nnamespace {\nconstexpr int kSpace = 0x20;\n}\n}\n"},
             '"kSpace"'),
            ("a test file with an unnamed namespace at the top",
             {"tests/Lib/BTest.cpp": "namespace {\nint x;\n}\nTEST(B, X) {}\n"}, "tests/Lib/BTest.cpp keeps"),
            ("a test file with a test at the top",
             {"tests/Lib/BTest.cpp": "#include <gtest/gtest.h>\nTEST(B, X) {}\n"}, "tests/Lib/BTest.cpp keeps"),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                code, out = run(files)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_near_misses_pass(self):
        cases = [
            ("the same using-declaration in two files",
             {"src/Lib/C.cpp": "namespace Lib {\nnamespace {\nusing Log::kSpace;\n}\n}\n"}),
            ("the same type alias in two files", {"src/Lib/C.cpp": "namespace Lib {\nnamespace {\nusing Label = int;\n}\n}\n"}),
            ("a name inside a function body", {"src/Lib/C.cpp": "namespace Lib {\nint c() {\n  int kSizeA = 1;\n  return kSizeA;\n}\n}\n"}),
            ("a test file's own helper of a library's private name", {}),
        ]
        for name, files in cases:
            with self.subTest(name):
                code, out = run(files)
                self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
