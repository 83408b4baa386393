#!/usr/bin/env python3
"""The layer checker (tools/check-layers.py) on small trees, each holding one
fault of a kind it must catch, or a near miss it must let pass."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check-layers.py")

FOLDERS = ["src/Foundation/", "src/BlockIO/", "src/FileInfo/", "src/Engine/", "src/Image/",
           "src/Image/WxPicture/", "src/Application/", "src/VXApp/", "gui/", "tests/"]
README = "# Fixture\n\n## Layout\n\nLower layers first.\n\n" + "".join(
    f"    {folder:<24} a layer\n" for folder in FOLDERS) + "\nMore text.\n\n## Next\n"

# A tree without faults that every case starts from.
CLEAN = {
    "src/Foundation/Text.h": "#pragma once\n// Plain text, no wxWidgets here: a comment may name wxString.\n"
                             "namespace Utils { class Text { public: static int make(); int size() const; }; }\n",
    "src/Foundation/Text.cpp": '#include "Foundation/Text.h"\nnamespace Utils {\nint Text::make() { return 1; }\n'
                               "int Text::size() const { return 0; }\n}\n",
    "src/Application/Controller.h": '#pragma once\n#include "Foundation/Text.h"\n'
                                    "namespace Application {\nclass Controller {\n public:\n  void tick();\n};\n}\n",
    "src/Application/Controller.cpp": '#include "Application/Controller.h"\n'
                                      "namespace Application {\nvoid Controller::tick() {}\n}\n",
    "src/Image/WxPicture/Adapter.h": "#pragma once\n#include <wx/image.h>\nclass Adapter { wxImage FImage; };\n",
    "gui/Window.h": '#pragma once\n#include "Application/Controller.h"\n#include <wx/frame.h>\n'
                    "class Window : public wxFrame {\n public:\n  void show();\n};\n",
    "gui/Window.cpp": '#include "Window.h"\n#include "Foundation/Text.h"\n\n'
                      "namespace {\nconst int made = Utils::Text::make();\n}\n\n"
                      "wxBEGIN_EVENT_TABLE(Window, wxFrame)\n  EVT_CLOSE(Window::show)\nwxEND_EVENT_TABLE()\n\n"
                      "void Window::show() {\n  Utils::Text::make();\n  Application::Controller().tick();\n}\n",
}


def run(files, known=None):
    with tempfile.TemporaryDirectory() as root:
        tree = dict(CLEAN)
        tree.update(files)
        tree["README.md"] = README
        if known is not None:
            tree["tools/check-layers-cycles.txt"] = known
        for path, text in tree.items():
            if text is None:
                continue
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


CYCLE = {
    "src/Engine/Scan.h": "#pragma once\nclass Scan { public: void run(); };\n",
    "src/Engine/Scan.cpp": '#include "Engine/Scan.h"\n#include "Engine/Device.h"\nvoid Scan::run() {}\n',
    "src/Engine/Device.h": "#pragma once\nclass Device { public: void open(); };\n",
    "src/Engine/Device.cpp": '#include "Engine/Device.h"\n#include "Engine/Scan.h"\nvoid Device::open() {}\n',
}


class CheckLayersTest(unittest.TestCase):
    # (name, files added to the clean tree, text every fault line holds or None for a pass)
    CASES = [
        ("a clean tree passes", {}, None),
        ("an include of a lower folder", {"src/Foundation/Bad.h": '#include "Application/Controller.h"\n'},
         "src/Foundation/Bad.h: includes Application/Controller.h (src/Application/ is below src/Foundation/)"),
        ("a src/ header naming a toolkit type",
         {"src/Application/Styles.h": "#pragma once\nclass wxWindow;\nvoid style(wxWindow* window);\n"},
         "src/Application/Styles.h:2: names wxWindow"),
        ("a src/ header including a toolkit header",
         {"src/VXApp/Icons.h": "#pragma once\n#include <wx/bitmap.h>\n"},
         "src/VXApp/Icons.h:2: includes <wx/bitmap.h>"),
        ("a toolkit name in a comment or a text of a src/ header passes",
         {"src/VXApp/Names.h": '#pragma once\n// Names such as "wxFrame" in texts are not types.\n'
                               'inline const char* frameName() { return "wxFrame"; }\n'}, None),
        ("a gui/ file defining a member of a src/ class",
         {"gui/ControllerStyles.cpp": '#include "Application/Controller.h"\n#include <wx/window.h>\n'
                                      "namespace Application {\n\nint Controller::styleOf(wxWindow* window) {\n"
                                      "  return 0;\n}\n\n}  // namespace Application\n"},
         "gui/ControllerStyles.cpp:5: defines Controller::styleOf, a member of a class declared under src/"),
        ("a gui/ file defining a static member of a src/ class by its full name",
         {"gui/TextSize.cpp": '#include "Foundation/Text.h"\nstd::size_t Utils::Text::extra = 0;\n'
                              "const char* Utils::Text::name() { return nullptr; }\n"},
         "gui/TextSize.cpp:3: defines Text::name"),
        ("an include cycle between two files", CYCLE,
         "include cycle: src/Engine/Device.cpp includes Engine/Scan.h; src/Engine/Scan.cpp includes Engine/Device.h"),
        ("a header cycle", {"gui/A.h": '#pragma once\n#include "B.h"\n', "gui/B.h": '#pragma once\n#include "A.h"\n'},
         "include cycle: gui/A.h includes B.h; gui/B.h includes A.h"),
    ]

    def test_cases(self):
        for name, files, expected in self.CASES:
            with self.subTest(name):
                status, output = run(files)
                if expected is None:
                    self.assertEqual(status, 0, output)
                else:
                    self.assertEqual(status, 1, output)
                    self.assertIn(expected, output)

    def test_a_known_cycle_passes_until_it_grows(self):
        status, output = run(CYCLE, known="# old ones\nsrc/Engine/Device src/Engine/Scan  # a device reports to its scan\n")
        self.assertEqual(status, 0, output)
        grown = dict(CYCLE)
        grown["src/Engine/Scan.cpp"] = '#include "Engine/Scan.h"\n#include "Engine/Queue.h"\nvoid Scan::run() {}\n'
        grown["src/Engine/Queue.h"] = '#pragma once\n#include "Engine/Device.h"\n'
        grown["src/Engine/Device.cpp"] = '#include "Engine/Device.h"\n#include "Engine/Scan.h"\n'
        status, output = run(grown, known="src/Engine/Device src/Engine/Scan  # a device reports to its scan\n")
        self.assertEqual(status, 1, output)
        self.assertIn("units in it: src/Engine/Device src/Engine/Queue src/Engine/Scan", output)

    def test_a_known_cycle_that_went_is_noted(self):
        status, output = run({}, known="src/Engine/Device src/Engine/Scan  # a device reports to its scan\n")
        self.assertEqual(status, 0, output)
        self.assertIn("known include cycle gone: src/Engine/Device src/Engine/Scan", output)

    def test_a_known_cycle_needs_its_reason(self):
        status, output = run(CYCLE, known="src/Engine/Device src/Engine/Scan\n")
        self.assertEqual(status, 1, output)
        self.assertIn("check-layers-cycles.txt:1: a tolerated cycle without its reason", output)
        status, output = run(CYCLE, known="src/Engine/Device src/Engine/Scan  #  \n")
        self.assertEqual(status, 1, output)

    def test_at_most_five_cycles_are_tolerated(self):
        known = "".join(f"src/Engine/A{i} src/Engine/B{i}  # reason {i}\n" for i in range(6))
        status, output = run({}, known=known)
        self.assertEqual(status, 1, output)
        self.assertIn("6 tolerated include cycles, at most 5", output)
        status, output = run({}, known=known.split("\n", 1)[1])
        self.assertEqual(status, 0, output)


if __name__ == "__main__":
    unittest.main()
