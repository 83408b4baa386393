#include "ShownTexts.h"

#include <gtest/gtest.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include "VX5BuildPaths.h"

namespace ShownTexts {

namespace {

// "WindowMain|PageSave|ResultCode|...": the first parts of the keys of every
// shipped language file, so that a new family is watched without a word here.
std::string keyFamilies() {
  std::set<std::string> families;
  const std::regex id(R"re(ID="([A-Za-z]+)\.)re");
  for (const auto& entry : std::filesystem::directory_iterator(VX5_LNG_DIR)) {
    if (entry.path().extension() != ".lng") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string file = text.str();
    for (std::sregex_iterator it(file.begin(), file.end(), id), end; it != end; ++it) families.insert((*it)[1]);
  }
  std::string alternatives;
  for (const std::string& family : families) alternatives += (alternatives.empty() ? "" : "|") + family;
  return alternatives;
}

const std::regex& keyPattern() {
  static const std::regex pattern(R"(\b()" + keyFamilies() + R"()\.[A-Za-z])");
  return pattern;
}

int paused = 0;

void collect(wxWindow* window, std::vector<std::string>& faults) {
  if (!window->IsShown()) return;
  std::string text = window->GetLabel().utf8_string();
  if (auto* top = dynamic_cast<wxTopLevelWindow*>(window)) text += (text.empty() ? "" : " ") + top->GetTitle().utf8_string();
  for (const std::string& fault : faultsIn(text))
    faults.push_back(wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " \"" + text + "\": " + fault);
  for (wxWindow* child : window->GetChildren())
    if (!child->IsTopLevel()) collect(child, faults);
}

}  // namespace

std::vector<std::string> faultsIn(const std::string& text) {
  std::vector<std::string> faults;
  for (const char* mark : {"[UDS:", "[UDV:", "$(", "${", "$[", "[RECURSION", "[Too many recursive"})
    if (text.find(mark) != std::string::npos) faults.push_back(mark);
  static const std::regex controlName(R"(\b(Label|Button|Panel|Bitmap|Grid|Html)[A-Z][A-Za-z0-9]*\b|\bStatic text\b)");
  std::smatch m;
  if (std::regex_search(text, m, controlName)) faults.push_back(m[0]);
  if (std::regex_search(text, m, keyPattern())) faults.push_back(m[0].str() + "...");
  return faults;
}

std::vector<std::string> faultsOf(wxWindow* window) {
  std::vector<std::string> faults;
  if (window) collect(window, faults);
  return faults;
}

Pause::Pause() { ++paused; }
Pause::~Pause() { --paused; }

void watch() {
  if (paused > 0) return;
  static auto last = std::chrono::steady_clock::now();
  const auto now = std::chrono::steady_clock::now();
  if (now - last < std::chrono::milliseconds(50)) return;
  last = now;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  if (!test) return;
  // Once per test and text: a label stays wrong for many looks.
  static std::string reportedFor;
  static std::set<std::string> reported;
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  if (name != reportedFor) {
    reportedFor = name;
    reported.clear();
  }
  for (wxWindow* window : wxTopLevelWindows)
    for (const std::string& fault : faultsOf(window))
      if (reported.insert(fault).second) ADD_FAILURE() << "shown on screen: " << fault;
}

}  // namespace ShownTexts
