#include "WindowOptions.h"

#include "Application/ControllerTestKit.h"
#include "Configuration/Group.h"
#include "Configuration/Value.h"
#include "GuiTestKit.h"
#include "TestKit/TempDir.h"
#include "Translation/TranslationManager.h"
#include "WindowMain.h"
#include "WizardKit.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <functional>
#include <string>
#include "VX5BuildPaths.h"

namespace WindowOptionsTestFile {

namespace {

using ControllerTestKit::readText;
using ControllerTestKit::writeText;

std::string translationFile(const std::string& attributes, const std::string& title) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<Translation " + attributes +
         " WindowsLocaleID=\"0x0\">\n<Strings>\n<String ID=\"WindowOptions.Title\" Value=\"" + title +
         "\" />\n</Strings>\n</Translation>\n";
}

// The shipped English file with a small German and a Brazilian Portuguese
// one beside it.
struct Languages {
  Languages() {
    writeText(dir.path() + "/en.lng", readText(std::string(VX5_LNG_DIR) + "/en.lng"));
    writeText(dir.path() + "/functions.lua", readText(std::string(VX5_LNG_DIR) + "/functions.lua"));
    writeText(dir.path() + "/pt_br.lng",
              translationFile("ISOLanguageID=\"pt\" ISOCountryID=\"BR\" EnglishLanguageName=\"Portuguese\" "
                              "EnglishCountryName=\"Brazil\" LocalLanguageName=\"Português\" "
                              "LocalCountryName=\"Brasil\"",
                              "Opções"));
    writeText(dir.path() + "/de.lng",
              translationFile("ISOLanguageID=\"de\" ISOCountryID=\"\" EnglishLanguageName=\"German\" "
                              "EnglishCountryName=\"\" LocalLanguageName=\"Deutsch\" LocalCountryName=\"\"",
                              "Optionen"));
  }
  TestKit::TempDir dir;
};

// Runs the options dialog and `act` on it once it is shown modally.
bool runOptions(VXController& controller, bool withDebug, const std::function<void(WindowOptions&)>& act) {
  WindowOptions window(controller, controller.mainWindow(), 10800, "WindowOptions", wxDefaultPosition,
                       wxSize(600, 200), wxCAPTION | wxTAB_TRAVERSAL);
  bool acted = false;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (acted || !window.IsModal()) return;
    acted = true;
    act(window);
    if (window.IsModal()) window.EndModal(WindowOptions::resultCancel);
  });
  timer.Start(20);
  const bool confirmed = window.runModal(withDebug);
  timer.Stop();
  EXPECT_TRUE(acted);
  return confirmed;
}

void click(wxWindow* control, wxEventType type) {
  wxCommandEvent event(type, control->GetId());
  event.SetEventObject(control);
  if (auto* box = dynamic_cast<wxCheckBox*>(control)) event.SetInt(box->GetValue());
  if (auto* choice = dynamic_cast<wxChoice*>(control)) event.SetInt(choice->GetSelection());
  control->GetEventHandler()->ProcessEvent(event);
}

TEST(WindowOptions, ListsTheLanguagesInByteOrderAndSwitchesOnlyAfterOK) {
  Languages languages;
  WizardKit::Wizard w({}, languages.dir.path());
  VXController& c = *w.controller;
  ASSERT_EQ(c.translations().currentLanguage(), "en");
  const bool confirmed = runOptions(c, true, [&](WindowOptions& window) {
    ASSERT_EQ(window.ChoiceLanguage->GetCount(), 3u);
    EXPECT_EQ(window.ChoiceLanguage->GetString(0), "[de] German / Deutsch");
    EXPECT_EQ(window.ChoiceLanguage->GetString(1), "[en] English / English");
    EXPECT_EQ(window.ChoiceLanguage->GetString(2), wxString::FromUTF8("[pt/br] Portuguese (Brazil) / Português (Brasil)"));
    EXPECT_EQ(window.ChoiceLanguage->GetSelection(), 1);
    EXPECT_EQ(window.GetTitle(), "Options");
    EXPECT_EQ(window.ButtonOK->GetLabel(), "OK");
    EXPECT_TRUE(window.CBDebugLog->IsShown());
    GuiTestKit::screenshot(&window, "WindowOptions");
    window.ChoiceLanguage->SetSelection(0);
    click(window.ChoiceLanguage, wxEVT_CHOICE);
    EXPECT_EQ(window.GetTitle(), "Options") << "captions stay in the current language";
    EXPECT_EQ(c.translations().currentLanguage(), "en");
    click(window.ButtonOK, wxEVT_BUTTON);
  });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(c.translations().currentLanguage(), "de");
}

TEST(WindowOptions, OKIsEnabledOnlyForALanguageAndAFileWhenLogging) {
  Languages languages;
  WizardKit::Wizard w({}, languages.dir.path());
  runOptions(*w.controller, true, [&](WindowOptions& window) {
    struct Row {
      const char* name;
      int selection;
      bool ticked;
      const char* file;
      bool okEnabled;
    } rows[] = {
        {"no selection", wxNOT_FOUND, false, "/tmp/a.log", false},
        {"ticked, empty file", 1, true, "", false},
        {"ticked with a file", 1, true, "/tmp/a.log", true},
        {"clear, empty file", 1, false, "", true},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      window.ChoiceLanguage->SetSelection(row.selection);
      window.LabelDebugLogFileValue->SetLabel(row.file);
      window.CBDebugLog->SetValue(row.ticked);
      click(window.CBDebugLog, wxEVT_CHECKBOX);
      EXPECT_EQ(window.ButtonOK->IsEnabled(), row.okEnabled);
      EXPECT_EQ(window.ButtonDebugLogFile->IsEnabled(), row.ticked);
    }
  });
}

TEST(WindowOptions, OKWritesBothLogSettingsEvenWithTheDebugRowsHiddenAndCancelNothing) {
  Languages languages;
  WizardKit::Wizard w({}, languages.dir.path());
  VXController& c = *w.controller;
  ASSERT_TRUE(c.hasConfiguration());
  c.config().removeValue("DebugLog");
  c.config().removeValue("DebugLogFile");
  const std::string shownFile = c.debugLogFile();
  const bool shownSwitch = c.debugLogEnabled();

  EXPECT_FALSE(runOptions(c, true, [](WindowOptions& window) {
    window.CBDebugLog->SetValue(true);
    click(window.ButtonCancel, wxEVT_BUTTON);
  }));
  EXPECT_EQ(c.config().findValue("DebugLog"), nullptr);
  EXPECT_EQ(c.config().findValue("DebugLogFile"), nullptr);

  EXPECT_TRUE(runOptions(c, false, [](WindowOptions& window) {
    EXPECT_FALSE(window.CBDebugLog->IsShown());
    EXPECT_FALSE(window.PanelDebugLogFile->IsShown());
    EXPECT_TRUE(window.ChoiceLanguage->IsShown());
    GuiTestKit::screenshot(&window, "WindowOptionsWithoutDebug");
    click(window.ButtonOK, wxEVT_BUTTON);
  }));
  const Configuration::Value* logSwitch = c.config().findValue("DebugLog");
  const Configuration::Value* logFile = c.config().findValue("DebugLogFile");
  ASSERT_NE(logSwitch, nullptr);
  ASSERT_NE(logFile, nullptr);
  EXPECT_EQ(logSwitch->asInteger() != 0, shownSwitch);
  EXPECT_EQ(logFile->asString(), shownFile);
}

// The log file is chosen through the program's chooser: a save dialog that
// starts at the current file and asks before overwriting; cancelling keeps
// the file shown.
TEST(WindowOptions, BrowseAsksTheChooserForTheLogFile) {
  WizardKit::Wizard w;
  GuiTestKit::ScriptedChooser chooser;
  chooser.answer("/media/backup/support run.log");
  chooser.answer("");
  runOptions(*w.controller, true, [&](WindowOptions& window) {
    window.CBDebugLog->SetValue(true);
    click(window.CBDebugLog, wxEVT_CHECKBOX);
    window.LabelDebugLogFileValue->SetLabel("/home/ann/vx5-debug.log");
    click(window.ButtonDebugLogFile, wxEVT_BUTTON);
    ASSERT_EQ(chooser.requests().size(), 1u);
    const WXUtils::FileChooserRequest& request = chooser.requests()[0];
    EXPECT_EQ(request.FParent, &window);
    EXPECT_EQ(request.FMessage, "Choose where to write the log file");
    EXPECT_EQ(request.FDefaultDirectory, "/home/ann");
    EXPECT_EQ(request.FDefaultFile, "vx5-debug.log");
    EXPECT_EQ(request.FWildcard, "*.LOG");
    EXPECT_EQ(request.FStyle, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(window.LabelDebugLogFileValue->GetLabel(), "/media/backup/support run.log");
    EXPECT_TRUE(window.ButtonOK->IsEnabled());

    click(window.ButtonDebugLogFile, wxEVT_BUTTON);
    EXPECT_EQ(chooser.requests().size(), 2u);
    EXPECT_EQ(chooser.requests()[1].FDefaultDirectory, "/media/backup");
    EXPECT_EQ(window.LabelDebugLogFileValue->GetLabel(), "/media/backup/support run.log") << "cancelled";
  });
}

// The file-system part of the scan: ticked as the shipped OEM file starts
// it; unticking it is stored only by OK, and the next opening shows it.
TEST(WindowOptions, TheFileSystemTickIsTheScanSettingAndStoredOnlyByOK) {
  WizardKit::Wizard w;
  VXController& c = *w.controller;
  ASSERT_TRUE(c.hasConfiguration());
  c.config().removeValue("EnabledFileSystemScan");
  ASSERT_TRUE(c.isFileSystemScanEnabled()) << "the OEM's default";
  wxWindow* main = c.mainWindow();
  EXPECT_FALSE(runOptions(c, false, [&](WindowOptions& window) {
    EXPECT_TRUE(window.CBFileSystems->IsShown());
    EXPECT_TRUE(window.CBFileSystems->GetValue());
    EXPECT_EQ(window.LabelFileSystems->GetLabel(), "&Find original names and folders");
    // Over the main window at the smallest and a common size.
    for (const wxSize size : {wxSize(800, 600), wxSize(1280, 720)}) {
      main->SetSize(size);
      window.CentreOnParent();
      // A window manager moves and sizes the windows in its own time.
      EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return main->GetScreenRect().Contains(window.GetScreenRect()); },
                                        GuiTestKit::waitDeadlineMs))
          << size.x << "x" << size.y;
      GuiTestKit::screenshot(dynamic_cast<wxTopLevelWindow*>(main),
                             "WindowOptions-" + std::to_string(size.x) + "x" + std::to_string(size.y));
    }
    window.CBFileSystems->SetValue(false);
    click(window.ButtonCancel, wxEVT_BUTTON);
  }));
  EXPECT_TRUE(c.isFileSystemScanEnabled());
  EXPECT_EQ(c.config().findValue("EnabledFileSystemScan"), nullptr);

  EXPECT_TRUE(runOptions(c, false, [](WindowOptions& window) {
    window.CBFileSystems->SetValue(false);
    click(window.ButtonOK, wxEVT_BUTTON);
  }));
  EXPECT_FALSE(c.isFileSystemScanEnabled());
  runOptions(c, false, [](WindowOptions& window) { EXPECT_FALSE(window.CBFileSystems->GetValue()); });
}

// "Copy every found file" is the scan setting: off by the OEM's default,
// stored only by OK, and shown as stored.
TEST(WindowOptions, TheCopyTickIsTheScanSettingAndStoredOnlyByOK) {
  WizardKit::Wizard w;
  VXController& c = *w.controller;
  ASSERT_TRUE(c.hasConfiguration());
  c.config().removeValue("CopyEveryFoundFile");
  ASSERT_FALSE(c.copiesEveryFoundFile()) << "the OEM's default";
  EXPECT_FALSE(runOptions(c, false, [&](WindowOptions& window) {
    EXPECT_TRUE(window.CBCopyFiles->IsShown());
    EXPECT_FALSE(window.CBCopyFiles->GetValue());
    EXPECT_EQ(window.LabelCopyFiles->GetLabel(), "Copy &every found file at once");
    window.CBCopyFiles->SetValue(true);
    click(window.ButtonCancel, wxEVT_BUTTON);
  }));
  EXPECT_FALSE(c.copiesEveryFoundFile());
  EXPECT_TRUE(runOptions(c, false, [](WindowOptions& window) {
    window.CBCopyFiles->SetValue(true);
    click(window.ButtonOK, wxEVT_BUTTON);
  }));
  EXPECT_TRUE(c.copiesEveryFoundFile());
  runOptions(c, false, [](WindowOptions& window) { EXPECT_TRUE(window.CBCopyFiles->GetValue()); });
}

// The work files go to the temporary folder unless the user chose one: the
// row says which, Change asks for a folder, Default goes back; stored only
// by OK.
TEST(WindowOptions, TheWorkFolderIsChosenOrTheTemporaryOneAndStoredOnlyByOK) {
  WizardKit::Wizard w;
  VXController& c = *w.controller;
  ASSERT_EQ(c.workFolder(), "");
  GuiTestKit::ScriptedChooser chooser;
  chooser.answer("/media/work space");
  wxWindow* main = c.mainWindow();
  EXPECT_FALSE(runOptions(c, false, [&](WindowOptions& window) {
    EXPECT_EQ(window.LabelWorkFolder->GetLabel(), "Work files:");
    EXPECT_EQ(window.LabelWorkFolderValue->GetLabel(), "The temporary folder");
    EXPECT_FALSE(window.ButtonWorkFolderDefault->IsEnabled());
    click(window.ButtonWorkFolder, wxEVT_BUTTON);
    ASSERT_EQ(chooser.requests().size(), 1u);
    EXPECT_EQ(chooser.requests()[0].FParent, &window);
    EXPECT_EQ(chooser.requests()[0].FMessage,
              "Choose a folder for the found files copied while searching (from a failing disk, or all of them "
              "when you ask for that), until they are saved. It must have room for them and must not be on the "
              "device you search.");
    EXPECT_EQ(window.LabelWorkFolderValue->GetLabel(), "/media/work space");
    EXPECT_TRUE(window.ButtonWorkFolderDefault->IsEnabled());
    for (const wxSize size : {wxSize(800, 600), wxSize(1280, 720)}) {
      main->SetSize(size);
      window.CentreOnParent();
      EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return main->GetScreenRect().Contains(window.GetScreenRect()); },
                                        GuiTestKit::waitDeadlineMs))
          << size.x << "x" << size.y;
      GuiTestKit::screenshot(&window, "WindowOptions-WorkFolder-" + std::to_string(size.x) + "x" + std::to_string(size.y));
    }
    click(window.ButtonCancel, wxEVT_BUTTON);
  }));
  EXPECT_EQ(c.workFolder(), "") << "cancelled";

  chooser.answer("/media/work space");
  EXPECT_TRUE(runOptions(c, false, [&](WindowOptions& window) {
    click(window.ButtonWorkFolder, wxEVT_BUTTON);
    click(window.ButtonOK, wxEVT_BUTTON);
  }));
  EXPECT_EQ(c.workFolder(), "/media/work space");

  chooser.answer("");  // cancelled: the folder stays
  EXPECT_TRUE(runOptions(c, false, [&](WindowOptions& window) {
    EXPECT_EQ(window.LabelWorkFolderValue->GetLabel(), "/media/work space");
    click(window.ButtonWorkFolder, wxEVT_BUTTON);
    EXPECT_EQ(window.LabelWorkFolderValue->GetLabel(), "/media/work space");
    click(window.ButtonWorkFolderDefault, wxEVT_BUTTON);
    EXPECT_EQ(window.LabelWorkFolderValue->GetLabel(), "The temporary folder");
    click(window.ButtonOK, wxEVT_BUTTON);
  }));
  EXPECT_EQ(c.workFolder(), "");
}

TEST(WindowOptions, OneTranslationHidesTheLanguageRow) {
  TestKit::TempDir folder;
  writeText(folder.path() + "/en.lng", readText(std::string(VX5_LNG_DIR) + "/en.lng"));
  writeText(folder.path() + "/functions.lua", readText(std::string(VX5_LNG_DIR) + "/functions.lua"));
  WizardKit::Wizard w({}, folder.path());
  EXPECT_TRUE(runOptions(*w.controller, true, [](WindowOptions& window) {
    EXPECT_FALSE(window.ChoiceLanguage->IsShown());
    EXPECT_FALSE(window.LabelLanguage->IsShown());
    EXPECT_EQ(window.ChoiceLanguage->GetSelection(), 0);
    EXPECT_TRUE(window.ButtonOK->IsEnabled());
    click(window.ButtonOK, wxEVT_BUTTON);
  }));
}

}  // namespace

}  // namespace WindowOptionsTestFile
