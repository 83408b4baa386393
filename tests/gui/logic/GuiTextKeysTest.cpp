// The texts the GUI's code asks for by a literal key all exist in the
// shipped English file: a key misspelt in a window shows "[UDS:key]".
#include "MessageButtons.h"
#include "Translation/TranslationManager.h"
#include "WindowMainStep.h"
#include "WizardFlow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include "VX5BuildPaths.h"

namespace GuiTextKeysTestFile {

namespace {

// Every first argument of expand/expandw that is a whole string literal.
std::set<std::string> literalKeys(const std::filesystem::path& folder) {
  const std::regex call(R"(\bexpandw?\s*\(\s*\"([^\"]+)\"\s*[,)])");
  std::set<std::string> keys;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) keys.insert((*it)[1]);
  }
  return keys;
}

TEST(GuiTextKeysTest, EveryKeyTheGuiAsksForIsInTheEnglishFile) {
  Translation::TranslationManager manager(nullptr);
  ASSERT_TRUE(manager.startup(std::string(VX5_LNG_DIR), false)) << "missing " << VX5_LNG_DIR;
  ASSERT_TRUE(manager.setLanguage("en"));
  std::set<std::string> keys = literalKeys(VX5_GUI_DIR);
  ASSERT_FALSE(keys.empty()) << "no expand calls found below " << VX5_GUI_DIR;
  // Keys the GUI builds from names: the buttons of the message window and
  // the header texts of every page.
  for (const MessageButton& b : messageButtons(mfYes | mfNo | mfOk | mfCancel)) keys.insert(b.FLabelKey);
  for (int p = pgWelcome; p <= pgCompleted; ++p) {
    const std::string name = pageName(static_cast<EPage>(p));
    keys.insert("Page" + name + ".PageName");
    keys.insert("Page" + name + ".PageDescription");
    // The header once the page's work has ended, and a save that left files.
    for (const auto& [filesLeft, done] : {std::pair{0u, true}, std::pair{1u, false}}) {
      const WindowMainStep step = WindowMainStep::forPage(p, name, filesLeft, done);
      keys.insert(step.pageNameKey);
      keys.insert(step.pageDescriptionKey);
    }
  }
  for (const std::string& key : keys) EXPECT_TRUE(manager.hasString(key)) << key;
}

}  // namespace

}  // namespace GuiTextKeysTestFile
