// How a save run ends, as the user learns it: the Completed page's text, the
// Back button, the files offered for burning, and that a second run into
// another folder saves the rest byte-exact without a new search.

#include "Recovery/SaveOutcome.h"
#include "VXApp/VXBaseController.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/ControllerMachine.h"
#include "TestKit/TempDir.h"
#include "Translation/TranslationManager.h"
#include "Translation/VariableSet.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"
#include "VX5BuildPaths.h"

namespace SaveOutcomeTestFile {

namespace {

using VXAppTest::InjectedOperations;
using VXAppTest::Machine;

struct Sample {
  const char* FName;
  FileInf::EFileType FType;
};
const Sample kSamples[] = {
    {"Canon.jpg", FileInf::ftExifJPEG}, {"MP3.mp3", FileInf::ftMP3}, {"BMP.bmp", FileInf::ftBMP},
    {"Flash.flv", FileInf::ftFLV}};
constexpr unsigned kFiles = 4;

struct OutcomeRow {
  const char* FName;
  // Sets up the first run: errors, a refusing destination, a stop.
  std::function<void(Machine&, InjectedOperations&, int& stopAfter)> FPrepare;
  unsigned FSaved;
  const char* FText;  // the Completed page's text; FOLDER stands for the destination
};

class SaveOutcomeTest : public ::testing::TestWithParam<OutcomeRow> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FTexts.startup(std::string(VX5_LNG_DIR), false));
    ASSERT_TRUE(FTexts.setLanguage("en"));
  }

  std::string completedText(const VXApp::SaveOutcome& outcome) {
    Translation::VariableSet variables;
    VXApp::addSaveOutcomeVariables(outcome, variables);
    return FTexts.expand(VXApp::saveOutcomeKey(outcome), variables);
  }

  Translation::TranslationManager FTexts{nullptr};
};

std::vector<std::string> savedSamples(VXApp::ScanResult& result) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < result.count(); ++i)
    if (result.item(i)->saved()) names.push_back(result.item(i)->workFileName());
  return names;
}

TEST_P(SaveOutcomeTest, TellsWhatWasSavedAndSavesTheRestElsewhere) {
  const OutcomeRow& row = GetParam();
  Machine m;
  InjectedOperations ops;
  m.controller->FOperations = &ops;
  std::vector<VXApp::ScanResultItem*> items;
  for (const Sample& sample : kSamples) items.push_back(m.found(sample.FName, sample.FType));
  int stopAt = -1;
  row.FPrepare(m, ops, stopAt);
  // The user's Stop, answered Yes, while the file of that number is in hand:
  // its move waits until the stop is made.
  std::atomic<int> moves{0};
  std::atomic<bool> stopped{false};
  if (stopAt > 0)
    ops.FBeforeMove = [&](const std::string&) {
      if (++moves == stopAt) stopped.wait(false);
    };
  VXAppTest::SaveListener& listener = m.listener;
  m.controller->startSave();
  ASSERT_TRUE(m.pumpUntil([&] {
    if (stopAt > 0 && !stopped && moves >= stopAt) {
      m.controller->pauseSave();
      m.controller->stopSave();
      m.controller->resumeSave();
      stopped = true;
      stopped.notify_all();
    }
    return listener.ended();
  }));

  const VXApp::SaveOutcome& outcome = m.controller->lastSaveOutcome();
  EXPECT_EQ(outcome.total, kFiles);
  EXPECT_EQ(outcome.saved, row.FSaved);
  EXPECT_EQ(outcome.left, kFiles - row.FSaved);
  std::string expected = row.FText;
  const std::string folder = m.controller->targetDirectory(-1);
  expected.replace(expected.find("FOLDER"), 6, folder);
  EXPECT_EQ(completedText(outcome), expected);
  // Back (choose another folder) while files are left; Burn offers only
  // the saved ones, each in the destination.
  EXPECT_EQ(m.controller->canSaveRest(), row.FSaved < kFiles);
  const std::vector<std::string> saved = savedSamples(*m.controller->scanResult());
  EXPECT_EQ(saved.size(), row.FSaved);
  for (const std::string& path : saved) EXPECT_EQ(path.rfind(folder, 0), 0u) << path;

  // A second run into a new folder, nothing injected: the rest, byte-exact;
  // what the first run saved stays where it went.
  ops = InjectedOperations();
  m.controller->setDestinationProbe(VXApp::systemDestinationProbe());
  const std::string second = m.disk.path() + "/Second";
  m.controller->setSaveDirectory(second);
  listener.FNotes.clear();
  listener.FCompleted.clear();
  m.controller->startSave();
  ASSERT_TRUE(m.pumpUntil([&] { return listener.ended(); }));
  EXPECT_EQ(m.controller->lastSaveOutcome().total, kFiles - row.FSaved);
  EXPECT_EQ(m.controller->lastSaveOutcome().saved, kFiles - row.FSaved);
  EXPECT_FALSE(m.controller->canSaveRest());
  for (std::size_t i = 0; i < items.size(); ++i) {
    VXApp::ScanResultItem* item = m.controller->scanResult()->item(i);
    ASSERT_TRUE(item->saved()) << kSamples[i].FName;
    EXPECT_EQ(TestKit::readFileBytes(item->workFileName()), TestKit::readFileBytes(TestKit::samplePath(kSamples[i].FName)))
        << item->workFileName();
  }
  EXPECT_EQ(savedSamples(*m.controller->scanResult()).size(), kFiles);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SaveOutcomeTest,
    ::testing::Values(
        OutcomeRow{"ReadOnlyDestination",
                   [](Machine& m, InjectedOperations&, int&) {
                     VXApp::DestinationProbe probe = VXApp::systemDestinationProbe();
                     probe.writable = [](const std::string&) { return EROFS; };
                     m.controller->setDestinationProbe(probe);
                   },
                   0,
                   "Nothing was saved into FOLDER: The device or folder is read-only.\n\nYour 4 files are kept "
                   "until you close VX5. Press Back to choose another folder and save them there."},
        OutcomeRow{"FolderRefusesTheFiles",
                   [](Machine&, InjectedOperations& ops, int&) {
                     ops.FRenameError = EXDEV;
                     ops.FCreateError = EACCES;
                   },
                   0,
                   "Nothing was saved into FOLDER: Access was denied.\n\nYour 4 files are kept until you close "
                   "VX5. Press Back to choose another folder and save them there."},
        OutcomeRow{"FullAfterTwoFiles",
                   [](Machine&, InjectedOperations& ops, int&) {
                     ops.FRenameError = EXDEV;
                     int created = 0;
                     ops.FOnCreate = [created](InjectedOperations& o, const std::string&) mutable {
                       if (++created > 2) o.FAllocateError = ENOSPC;
                     };
                   },
                   2,
                   "2 of 4 files are saved into FOLDER. 2 files do not fit: There is not enough free space.\n\nThe "
                   "other 2 files are kept until you close VX5. Press Back to choose another folder and save "
                   "them there."},
        // Stopped while the second file is in hand: that one is finished.
        OutcomeRow{"StoppedAtTheSecondFile", [](Machine&, InjectedOperations&, int& stopAt) { stopAt = 2; }, 2,
                   "You stopped the saving: 2 of 4 files are saved into FOLDER.\n\nThe other 2 files are kept "
                   "until you close VX5. Press Back to choose another folder and save them there."},
        OutcomeRow{"AllSaved", [](Machine&, InjectedOperations&, int&) {}, 4,
                   "All 4 files are saved into FOLDER.\n\nOpen the folder to look at them, burn them onto a CD or "
                   "DVD, or start again to search another device. Keep the recovered files on another disk than "
                   "the one they came from."}),
    [](const auto& info) { return std::string(info.param.FName); });

// Files saved under another name than the list shows are counted in the text.
TEST(SaveOutcomeTextTest, SaysHowManyFilesGotAnotherName) {
  Translation::TranslationManager texts(nullptr);
  ASSERT_TRUE(texts.startup(std::string(VX5_LNG_DIR), false));
  ASSERT_TRUE(texts.setLanguage("en"));
  const auto text = [&](const VXApp::SaveOutcome& outcome) {
    Translation::VariableSet variables;
    VXApp::addSaveOutcomeVariables(outcome, variables);
    return texts.expand(VXApp::saveOutcomeKey(outcome), variables);
  };
  VXApp::SaveOutcome outcome;
  outcome.total = outcome.saved = 3;
  outcome.folder = "/media/stick";
  const std::string rest = "\n\nOpen the folder";
  outcome.renamed = 0;
  EXPECT_EQ(text(outcome).substr(0, text(outcome).find(rest)), "All 3 files are saved into /media/stick.");
  outcome.renamed = 1;
  EXPECT_EQ(text(outcome).substr(0, text(outcome).find(rest)),
            "All 3 files are saved into /media/stick. One file is saved under another name, as the destination does "
            "not allow its own.");
  outcome.renamed = 2;
  EXPECT_EQ(text(outcome).substr(0, text(outcome).find(rest)),
            "All 3 files are saved into /media/stick. 2 files are saved under other names, as the destination does "
            "not allow their own.");
  // A deleted entry's lost first letter is no refusal of the destination's.
  outcome.renamed = 0;
  outcome.total = outcome.saved = 6;
  outcome.firstLetterLost = 6;
  EXPECT_EQ(text(outcome).substr(0, text(outcome).find(rest)),
            "All 6 files are saved into /media/stick. 6 deleted files have lost the first letter of their names, "
            "which the disk does not keep for deleted files: an _ stands in its place.");
  outcome.firstLetterLost = 1;
  outcome.namesMapped = 1;
  EXPECT_EQ(text(outcome).substr(0, text(outcome).find(rest)),
            "All 6 files are saved into /media/stick. One deleted file has lost the first letter of its name, which "
            "the disk does not keep for deleted files: an _ stands in its place. One name is saved with _ in place of "
            "what other systems do not allow in names.");
}

// Cut recordings: how many got a playable copy, and why the first of the
// others did not, in every reason there is.
TEST(SaveOutcomeTextTest, TellsWhichCutRecordingsWereRepaired) {
  Translation::TranslationManager texts(nullptr);
  ASSERT_TRUE(texts.startup(std::string(VX5_LNG_DIR), false));
  ASSERT_TRUE(texts.setLanguage("en"));
  const std::string saved = "All 4 files are saved into /media/stick.";
  const struct {
    unsigned FRepaired, FNotRepaired;
    const char* FWhy;
    const char* FText;
  } rows[] = {
      {1, 0, "", " One video was cut short before its end was written: a copy that plays is saved beside it, named "
                 "\"(repaired)\"."},
      {2, 0, "", " 2 videos were cut short before their end was written: a copy that plays is saved beside each, named "
                 "\"(repaired)\"."},
      {0, 1, "NoDonor", " The video CAM0002.MP4 was cut short and could not be repaired: no complete video from the "
                        "same camera was found to take its settings from."},
      {1, 2, "NoPictures", " One video was cut short before its end was written: a copy that plays is saved beside it, "
                           "named \"(repaired)\". 2 videos were cut short and could not be repaired, CAM0002.MP4 the "
                           "first: no whole picture was found in it."},
      {0, 1, "WriteFailed", " The video CAM0002.MP4 was cut short and could not be repaired: the repaired copy could "
                            "not be written."},
  };
  for (const auto& row : rows) {
    VXApp::SaveOutcome outcome;
    outcome.total = outcome.saved = 4;
    outcome.folder = "/media/stick";
    outcome.repaired = row.FRepaired;
    outcome.notRepaired = row.FNotRepaired;
    outcome.notRepairedFile = "CAM0002.MP4";
    outcome.notRepairedWhy = row.FWhy;
    Translation::VariableSet variables;
    VXApp::addSaveOutcomeVariables(outcome, variables);
    const std::string text = texts.expand(VXApp::saveOutcomeKey(outcome), variables);
    EXPECT_EQ(text.substr(0, text.find("\n\nOpen the folder")), saved + row.FText);
  }
}

// Why a saved name differs from the listed one: only a refused name is
// told as the destination's doing.
TEST(SaveOutcomeTextTest, TellsApartWhyANameChanged) {
  using VXApp::SavedNameChange;
  struct Case {
    const char* target;
    const char* saved;
    bool deleted;
    bool refused;
    SavedNameChange expected;
  };
  const Case cases[] = {
      {"IMG_0001.JPG", "IMG_0001.JPG", false, false, SavedNameChange::None},
      {"?MG_0003.JPG", "_MG_0003.JPG", true, false, SavedNameChange::FirstLetterLost},
      {"?MG_0003.JPG", "File001.JPG", true, true, SavedNameChange::Refused},
      {"IMG:0004.JPG", "File002.JPG", false, true, SavedNameChange::Refused},
      {"IMG:0004.JPG", "IMG_0004.JPG", false, false, SavedNameChange::Mapped},
      // A live file really named so keeps no "lost" letter.
      {"?MG_0005.JPG", "_MG_0005.JPG", false, false, SavedNameChange::Mapped},
      {"a?.jpg", "a_ (2).jpg", false, false, SavedNameChange::Mapped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " -> " + c.saved);
    EXPECT_EQ(VXApp::savedNameChange(c.target, c.saved, c.deleted, c.refused), c.expected);
    VXApp::SaveOutcome outcome;
    VXApp::countSavedNameChange(c.expected, outcome);
    EXPECT_EQ(outcome.renamed + outcome.firstLetterLost + outcome.namesMapped,
              c.expected == SavedNameChange::None ? 0u : 1u);
    EXPECT_EQ(outcome.renamed, c.expected == SavedNameChange::Refused ? 1u : 0u);
  }
}

// The destination is checked before anything moves: a folder that exists or
// can be made, writable, with room for the files that must be copied.
TEST(DestinationCheckTest, RefusesAFolderThatCannotTakeTheFiles) {
  TestKit::TempDir dir;
  dir.writeFile("file", std::vector<std::uint8_t>{1});
  VXApp::DestinationProbe probe;
  std::string asked;
  probe.writable = [&](const std::string& folder) {
    asked = folder;
    return 0;
  };
  probe.freeBytes = [](const std::string&) { return std::optional<std::uint64_t>(1000); };
  struct Case {
    const char* FName;
    std::string FFolder;
    std::uint64_t FBytes;
    ErrorCodes::EResult FResult;
  };
  const Case cases[] = {
      {"exists", dir.path(), 1000, ErrorCodes::resOK},
      {"can be made", dir.path() + "/a/b/c", 10, ErrorCodes::resOK},
      {"too small", dir.path() + "/a", 1001, ErrorCodes::resOutOfSpace},
      {"a file in the way", dir.path() + "/file/sub", 0, ErrorCodes::resDirectoryNotFound},
      {"empty", "", 0, ErrorCodes::resDirectoryNotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(VXApp::checkDestination(c.FFolder, c.FBytes, probe), c.FResult) << c.FName;
  // The folder that would hold the new ones is the one asked.
  EXPECT_EQ(VXApp::checkDestination(dir.path() + "/x/y", 1, probe), ErrorCodes::resOK);
  EXPECT_EQ(asked, dir.path());
  probe.writable = [](const std::string&) { return EACCES; };
  EXPECT_EQ(VXApp::checkDestination(dir.path(), 1, probe), ErrorCodes::resAccessDenied);
  probe.writable = [](const std::string&) { return EROFS; };
  EXPECT_EQ(VXApp::checkDestination(dir.path(), 1, probe), ErrorCodes::resReadOnly);
  // A full disk takes not even the folders.
  probe.writable = [](const std::string&) { return 0; };
  probe.freeBytes = [](const std::string&) { return std::optional<std::uint64_t>(0); };
  EXPECT_EQ(VXApp::checkDestination(dir.path(), 0, probe), ErrorCodes::resOutOfSpace);
}

}  // namespace

}  // namespace SaveOutcomeTestFile
