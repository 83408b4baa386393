#include "Application/GUIController.h"

#include "Configuration/Group.h"
#include "Configuration/OEM/Configuration.h"
#include "Configuration/Value.h"
#include "ControllerTestKit.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace GUIControllerTestFile {

namespace {

using Application::GUIController;
using Application::KeySequence;
using ControllerTestKit::Install;
using Strings = std::vector<std::string>;

// Records what the controller asks of the toolkit.
struct FakeToolkit : Application::GUIToolkit {
  int starts = 0, opens = 0, closes = 0;
  bool open = false;
  std::wstring fatalText, fatalCaption;
  void start() override { ++starts; }
  void setTimerInterval(int) override {}
  void openSplash(const OEM::Value&) override {
    ++opens;
    open = true;
  }
  bool isSplashOpen() const override { return open; }
  void closeSplash() override {
    ++closes;
    open = false;
  }
  void showFatalError(const std::wstring& text, const std::wstring& caption) override {
    fatalText = text;
    fatalCaption = caption;
  }
};

// A GUI controller on its own install, with a clock the test sets and the
// key sequences it was told.
class TestController : public GUIController {
 public:
  explicit TestController(const Install& install) : GUIController("", "VX5.OEM", true, install.facts) {
    auto fake = std::make_unique<FakeToolkit>();
    toolkit = fake.get();
    setToolkit(std::move(fake));
  }
  void onKeySequence(const std::string& name) override { sequences.push_back(name); }
  std::uint64_t currentTimeMS() const override { return now; }

  FakeToolkit* toolkit;
  Strings sequences;
  std::uint64_t now = 1'000'000;
};

struct Fixture {
  explicit Fixture(const std::function<void(OEM::Configuration&)>& edit = {}) {
    install.writeOEM(install.sharedOEM(), edit);
    controller = std::make_unique<TestController>(install);
  }
  TestKit::LogCapture quiet;
  Install install;
  std::unique_ptr<TestController> controller;
};

constexpr int ctrl = 2, ctrlAlt = 3;

TEST(KeySequence, TakesKeysUpToTheFirstUnsetOne) {
  const KeySequence sequence("Name", ctrl, 'A', 'B', -1, 'C');
  EXPECT_EQ(sequence.count(), 2);
  EXPECT_EQ(sequence.key(1), 'B');
  EXPECT_THROW(sequence.key(2), std::out_of_range);
  EXPECT_EQ(KeySequence("One", ctrl, -1).count(), 1) << "the first key is always taken";
}

TEST(GUIControllerKeys, OnlyExactModifiersAdvanceASequence) {
  Fixture f;
  TestController& c = *f.controller;
  c.addHotKey(KeySequence("Options", ctrl, 'O'));
  c.addHotKey(KeySequence("ToggleHDD", ctrl, 'H'));
  EXPECT_EQ(c.handleKeyDown('O', ctrl), 1);
  EXPECT_EQ(c.sequences, Strings{"Options"});
  EXPECT_EQ(c.handleKeyDown('O', ctrlAlt), -1);
  EXPECT_EQ(c.handleKeyDown('O', 0), -1);
  EXPECT_EQ(c.sequences, Strings{"Options"});
  EXPECT_EQ(c.handleKeyDown('O', ctrl), 1) << "a one-key sequence fires on every press";
  EXPECT_EQ(c.sequences.size(), 2u);
}

TEST(GUIControllerKeys, KeysBetweenTheKeysOfASequenceDoNotBreakIt) {
  Fixture f;
  TestController& c = *f.controller;
  c.addHotKey(KeySequence("AB", ctrl, 'A', 'B'));
  c.addHotKey(KeySequence("BA", ctrl, 'B', 'A'));
  EXPECT_EQ(c.handleKeyDown('A', ctrl), -1);
  EXPECT_EQ(c.handleKeyDown('C', ctrl), -1);
  // B completes AB and starts BA; both in name order when they complete together.
  EXPECT_EQ(c.handleKeyDown('B', ctrl), 1);
  EXPECT_EQ(c.sequences, Strings{"AB"});
  EXPECT_EQ(c.handleKeyDown('A', ctrl), 1);
  EXPECT_EQ(c.sequences, (Strings{"AB", "BA"}));

  // Registering a name again replaces the sequence and its progress.
  c.sequences.clear();
  EXPECT_EQ(c.handleKeyDown('A', ctrl), -1);  // AB at 1
  c.addHotKey(KeySequence("AB", ctrl, 'A', 'B'));
  EXPECT_EQ(c.handleKeyDown('B', ctrl), -1) << "progress was reset";
  c.removeHotKey("AB");
  c.removeHotKey("BA");
  EXPECT_EQ(c.handleKeyDown('A', ctrl), -1);
  EXPECT_TRUE(c.sequences.empty());
}

void enableSplash(OEM::Configuration& oem, bool autoClose, int seconds) {
  ControllerTestKit::setOEMBool(oem, "UI/Config/Splash/Enabled", true);
  ControllerTestKit::setOEMBool(oem, "UI/Config/Splash/AutoClose", autoClose);
  ControllerTestKit::setOEMInteger(oem, "UI/Config/Splash/DisplayTime", seconds);
  ControllerTestKit::setOEMBlob(oem, "UI/Graphics/Splash", {'n', 'o', 'n', 'e'});
}

TEST(GUIControllerSplash, ADisabledSplashIsNeverShownAndEveryTickClosesNothing) {
  for (const bool present : {false, true}) {
    Fixture f([&](OEM::Configuration& oem) {
      if (present)
        ControllerTestKit::setOEMBool(oem, "UI/Config/Splash/Enabled", false);
      else
        ControllerTestKit::removeOEMValue(oem, "UI/Config/Splash/Enabled");
    });
    TestController& c = *f.controller;
    c.setInitialized();
    for (int tick = 0; tick < 3; ++tick) c.onTimer();
    EXPECT_EQ(c.toolkit->opens, 0) << present;
    EXPECT_EQ(c.toolkit->closes, 3) << "each tick tries again, and closes";
  }
}

TEST(GUIControllerSplash, ClosesOnTheFirstTickAfterItsDisplayTime) {
  Fixture f([](OEM::Configuration& oem) { enableSplash(oem, true, 3); });
  TestController& c = *f.controller;
  c.onTimer();
  EXPECT_EQ(c.toolkit->opens, 1);
  c.now += 2999;
  c.onTimer();
  EXPECT_TRUE(c.toolkit->open);
  c.now += 1;
  c.onTimer();
  EXPECT_FALSE(c.toolkit->open);
  EXPECT_EQ(c.toolkit->closes, 1);
  c.onTimer();
  EXPECT_EQ(c.toolkit->opens, 1) << "shown once";
}

TEST(GUIControllerSplash, WithoutAutoCloseItStaysUntilASecondShowClosesIt) {
  Fixture f([](OEM::Configuration& oem) { enableSplash(oem, false, 0); });
  TestController& c = *f.controller;
  c.onTimer();
  c.now += 3'600'000;
  c.onTimer();
  EXPECT_TRUE(c.toolkit->open);
  c.showSplash();
  EXPECT_FALSE(c.toolkit->open) << "already handled: the second call closes";
  EXPECT_EQ(c.toolkit->opens, 1);
}

// Counts ticks; a plain controller listener beside it hears none.
struct TickHandler : Application::GUIControllerEventHandler {
  int ticks = 0;
  void oemChanged() override {}
  void translationChanged() override {}
  void configurationChanged() override {}
  void textEvent(const std::string&) override {}
  void onGUITimer() override { ++ticks; }
};
struct PlainHandler : Application::ControllerEventHandler {
  void oemChanged() override {}
  void translationChanged() override {}
  void configurationChanged() override {}
  void textEvent(const std::string&) override {}
};

TEST(GUIControllerTimer, EveryTickReachesTheGUIListenersOnly) {
  Fixture f;
  PlainHandler plain;
  TickHandler ticks;
  f.controller->onTimer();
  f.controller->onTimer();
  EXPECT_EQ(ticks.ticks, 2);
}

TEST(GUIControllerFatalError, ShowsTheTranslationOfItsIdElseTheMessage) {
  Fixture f;
  const Translation::VariableSet none;
  auto texts = f.controller->fatalErrorTexts("Disk gone", "", none);
  EXPECT_EQ(texts.first, L"Disk gone");
  EXPECT_EQ(texts.second, L"Fatal Error") << "no caption in the language files";

  std::filesystem::create_directories(f.install.share + "/lng");
  ControllerTestKit::writeText(f.install.share + "/lng/en.lng", R"lng(<?xml version="1.0" encoding="UTF-8"?>
<Translation ISOLanguageID="en" ISOCountryID="" EnglishLanguageName="English" EnglishCountryName=""
             LocalLanguageName="English" LocalCountryName="" WindowsLocaleID="0x409">
  <Strings>
    <String ID="FatalError.Caption" Value="Stopped" />
    <String ID="FatalError.NoDisk" Value="No disk: $(Name)" />
  </Strings>
</Translation>)lng");
  f.controller->loadTranslations(true);
  Translation::VariableSet variables;
  variables.add("Name", "sdb");
  texts = f.controller->fatalErrorTexts("Disk gone", "NoDisk", variables);
  EXPECT_EQ(texts.first, L"No disk: sdb");
  EXPECT_EQ(texts.second, L"Stopped");
  texts = f.controller->fatalErrorTexts("Disk gone", "Unknown", variables);
  EXPECT_EQ(texts.first, L"Disk gone");
}

TEST(GUIControllerFatalErrorDeathTest, ShowsTheBoxAndExitsWithStatusOne) {
  Fixture f;
  EXPECT_EXIT(
      {
        struct Reporting : FakeToolkit {
          void showFatalError(const std::wstring& text, const std::wstring& caption) override {
            std::fprintf(stderr, "box: %ls / %ls\n", text.c_str(), caption.c_str());
          }
        };
        f.controller->setToolkit(std::make_unique<Reporting>());
        f.controller->fatalError(std::wstring(L"Out of memory"), "", Translation::VariableSet());
      },
      ::testing::ExitedWithCode(1), "box: Out of memory / Fatal Error");
}

TEST(GUIControllerGeometry, RestoresFromSettingsOrOEMDefaultsOnlyWhenAllFourExist) {
  Fixture f([](OEM::Configuration& oem) {
    for (const char* key : {"X", "Y", "W", "H"})
      ControllerTestKit::setOEMInteger(oem, std::string("DefaultConfig/Windows/WindowMain/") + key, 100 + key[0]);
    ControllerTestKit::setOEMInteger(oem, "DefaultConfig/Windows/Half/X", 1);
  });
  TestController& c = *f.controller;
  ASSERT_TRUE(c.hasConfiguration());
  auto fromDefaults = c.storedWindowGeometry("WindowMain");
  ASSERT_TRUE(fromDefaults.has_value());
  EXPECT_EQ(fromDefaults->FX, 100 + 'X');
  EXPECT_EQ(fromDefaults->FHeight, 100 + 'H');
  EXPECT_FALSE(c.storedWindowGeometry("Half").has_value());
  EXPECT_FALSE(c.storedWindowGeometry("Nothing").has_value());

  c.storeWindowGeometry("WindowMain", {-5, 7, 640, 480});
  auto stored = c.storedWindowGeometry("WindowMain");
  EXPECT_EQ(stored->FX, -5);
  EXPECT_EQ(stored->FWidth, 640);
  EXPECT_EQ(c.config().findValue("Windows/WindowMain/H")->asInteger(), 480);
  EXPECT_EQ(GUIController::columnWidthKey("List", 0), "Windows/List/Column00");
  EXPECT_EQ(GUIController::columnWidthKey("List", 11), "Windows/List/Column11");
}

TEST(GUIControllerStyles, TheAdditionalFontSizeIsTakenOnce) {
  Fixture f([](OEM::Configuration& oem) {
    ControllerTestKit::setOEMInteger(oem, "UI/Styles/OSXAdditionalFontSize", -2);
    ControllerTestKit::setOEMString(oem, "UI/Styles/ForcedFontName", "DejaVu Serif");
    ControllerTestKit::setOEMString(oem, "UI/Styles/ForcedFontNameOSX", "");
  });
  TestController& c = *f.controller;
  EXPECT_EQ(c.takeAdditionalFontSize(), -2);
  EXPECT_EQ(c.takeAdditionalFontSize(), std::nullopt);
  EXPECT_EQ(c.forcedFaceNames(), Strings{"DejaVu Serif"}) << "an empty face falls through";
}

}  // namespace

}  // namespace GUIControllerTestFile
