// A file, folder or address the desktop cannot open is said, with the
// reason, in a message over the main window; nothing silently fails.
#include "SystemOpener.h"

#include "MessageAnswerer.h"
#include "TestKit/TempDir.h"
#include "Translation/VariableSet.h"
#include "WindowMain.h"
#include "WizardKit.h"
#include "GuiTestKit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace SystemOpenerTestFile {

namespace {

// The desktop's opener replaced by a script first on PATH for the test's time.
class FakeOpener {
 public:
  // An empty script: no xdg-open anywhere on PATH.
  explicit FakeOpener(const std::string& script) : FOldPath(std::getenv("PATH") ? std::getenv("PATH") : "") {
    if (!script.empty()) {
      const std::string opener = FDir.writeFile("xdg-open", std::vector<std::uint8_t>(script.begin(), script.end()));
      ::chmod(opener.c_str(), 0755);
    }
    ::setenv("PATH", FDir.path().c_str(), 1);
  }
  ~FakeOpener() { ::setenv("PATH", FOldPath.c_str(), 1); }
  // The usual PATH for a moment (the screenshot's tool is found on it).
  void withUsualPath(const std::function<void()>& act) const {
    ::setenv("PATH", FOldPath.c_str(), 1);
    act();
    ::setenv("PATH", FDir.path().c_str(), 1);
  }

 private:
  TestKit::TempDir FDir;
  std::string FOldPath;
};

struct OpenCase {
  const char* FName;
  std::string FScript;  // the fake xdg-open; empty: none
  bool FTargetThere;
  const char* FReason;  // the reason said; null: nothing said
};

TEST(SystemOpenerTest, SaysWhyATargetCouldNotBeOpened) {
  WizardKit::Wizard w;
  VXController& c = *w.controller;
  TestKit::TempDir dir;
  const std::string folder = dir.path();
  const std::string quietSh = "#!/bin/sh\nexit ";
  for (const OpenCase& row : {OpenCase{"opened", quietSh + "0\n", true, nullptr},
                              OpenCase{"folder gone", quietSh + "0\n", false, "TargetMissing"},
                              OpenCase{"no opener", "", true, "NoOpener"},
                              OpenCase{"no program for it", quietSh + "3\n", true, "NoHandler"},
                              OpenCase{"program failed", quietSh + "4\n", true, "HandlerFailed"},
                              OpenCase{"opener error", quietSh + "1\n", true, "Failed"}}) {
    SCOPED_TRACE(row.FName);
    const FakeOpener opener(row.FScript);
    const std::string target = row.FTargetThere ? folder : folder + "/gone";
    MessageAnswerer answerer;
    answerer.beforeAnswer = [&](wxWindow* message) {
      if (std::string(row.FName) == "no program for it")
        opener.withUsualPath(
            [&] { GuiTestKit::screenshot(dynamic_cast<wxTopLevelWindow*>(message), "MessageWindow-OpenFailed"); });
    };
    openAndTell(target, "", c.mainWindow());
    // The opener's own failure comes from its reaping thread, a moment later.
    GuiTestKit::pumpUntil([&] { return !answerer.FMessages.empty(); }, row.FReason ? 10000 : 600);
    if (!row.FReason) {
      EXPECT_TRUE(answerer.FMessages.empty());
      continue;
    }
    ASSERT_EQ(answerer.FMessages.size(), 1u);
    Translation::VariableSet vars;
    vars.add("Target", target);
    vars.add("Reason", row.FReason);
    EXPECT_EQ(answerer.FMessages[0].FText, c.expandw("OpenFailed.Message", vars));
    EXPECT_EQ(answerer.FMessages[0].FCaption, c.expandw("OpenFailed.Title", vars));
  }
}

}  // namespace

}  // namespace SystemOpenerTestFile
