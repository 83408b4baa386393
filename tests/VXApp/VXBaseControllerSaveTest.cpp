#include "VXApp/VXBaseController.h"

#include <sys/mount.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/ControllerMachine.h"
#include "TestKit/LogCapture.h"
#include "VXApp/ScanResultItem.h"

namespace VXBaseControllerSaveTestFile {

namespace {

using Notes = std::vector<std::string>;
using VXAppTest::Machine;
using VXAppTest::pathExists;

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string readText(const std::string& path) {
  const auto bytes = TestKit::readFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

bool holdsSample(const std::string& path, const char* sample) {
  return pathExists(path) && TestKit::readFileBytes(path) == TestKit::readFileBytes(TestKit::samplePath(sample));
}

// One found picture saved through injected file operations: what the
// listener hears, what the counters say and where the file ends up.
TEST(SaveRoadTest, EachWayASaveCanFailIsHandledAsTheUserExpects) {
  enum EPlace { atDestination, atNewDestination, inWork };
  struct Row {
    const char* what;
    std::function<void(VXAppTest::InjectedOperations&)> inject;
    bool answer;         // to a retry question
    bool withListener;
    // Before the save, given the destination (a racing writer, an old file).
    std::function<void(const std::string&, VXAppTest::InjectedOperations&)> prepare;
    Notes notes;         // NAME stands for the file's name
    unsigned saved, failed;
    EPlace place;
  };
  const Row rows[] = {
      {"full at allocation, retried elsewhere",
       [](auto& o) {
         o.FRenameError = EXDEV;
         o.FAllocateError = ENOSPC;
         o.FOnce = true;
       },
       true, true, {},
       {"started NAME", "failed NAME resOutOfSpace", "askSpace", "started NAME", "completed NAME", "saveCompleted"},
       1, 0, atNewDestination},
      {"full mid-copy, refused",
       [](auto& o) {
         o.FRenameError = EXDEV;
         o.FWriteErrorAfter = 2;
       },
       false, true, {}, {"started NAME", "failed NAME resOutOfSpace", "askSpace", "aborted resOutOfSpace"}, 0, 0,
       inWork},
      {"full, nobody to ask",
       [](auto& o) {
         o.FRenameError = EXDEV;
         o.FAllocateError = ENOSPC;
       },
       false, false, {}, {}, 0, 0, inWork},
      {"unwritable, retried",
       [](auto& o) {
         o.FRenameError = EXDEV;
         o.FCreateError = EACCES;
         o.FOnce = true;
       },
       true, true, {},
       {"started NAME", "askAccess", "started NAME", "completed NAME", "saveCompleted"}, 1, 0, atNewDestination},
      {"unwritable, refused",
       [](auto& o) {
         o.FRenameError = EXDEV;
         o.FCreateError = EROFS;
       },
       false, true, {}, {"started NAME", "askAccess", "aborted resAccessDenied"}, 0, 0, inWork},
      {"the work file cannot be read",
       [](auto& o) {
         o.FRenameError = EXDEV;
         o.FReadError = EIO;
       },
       false, true, {}, {"started NAME", "failed NAME resIOError", "saveCompleted"}, 0, 1, inWork},
      {"the copy does not close cleanly",
       [](auto& o) {
         o.FRenameError = EXDEV;
         o.FCloseError = EIO;
       },
       false, true, {}, {"started NAME", "failed NAME resIOError", "saveCompleted"}, 0, 1, inWork},
      {"an existing file of that name", [](auto&) {}, false, true,
       [](const std::string& destination, auto&) { writeText(destination, "the user's own file"); },
       {"started NAME", "failed NAME resAlreadyExists", "saveCompleted"}, 0, 1, inWork},
      {"a file of that name appears just before the move", [](auto&) {}, false, true,
       [](const std::string&, auto& o) {
         o.FBeforeMove = [](const std::string& to) { writeText(to, "the user's own file"); };
       },
       {"started NAME", "failed NAME resAlreadyExists", "saveCompleted"}, 0, 1, inWork},
  };
  // One machine for all rows: each saves to a folder of its own.
  Machine m;
  auto& c = *m.controller;
  int rowNumber = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    c.scanResult()->clear();
    m.listener = VXAppTest::SaveListener();
    const std::string rowFolder = m.disk.path() + "/row" + std::to_string(++rowNumber);
    c.setSaveDirectory(rowFolder);
    VXAppTest::InjectedOperations operations;
    row.inject(operations);
    c.FOperations = &operations;
    c.setSaveEventHandler(row.withListener ? &m.listener : nullptr);
    const std::string otherFolder = rowFolder + "/Elsewhere";
    m.listener.FOnAskSpace = m.listener.FOnAskAccess = [&] {
      // The user picks another destination before saying yes.
      c.setSaveDirectory(otherFolder);
      return row.answer;
    };

    VXApp::ScanResultItem* item = m.found("Canon.jpg", FileInf::ftExifJPEG);
    ASSERT_NE(item, nullptr);
    const std::string work = item->workFileName();
    const std::string name = item->targetFileName();
    const std::string destination = c.targetDirectory(0) + "/" + name;
    ASSERT_TRUE(Files::createPath(c.targetDirectory(0)));
    if (row.prepare) row.prepare(destination, operations);
    const bool planted = pathExists(destination);

    c.startSave();
    ASSERT_TRUE(m.pumpUntil([&] { return !c.isSaving(); }));
    Notes expected;
    for (std::string note : row.notes) {
      if (const auto at = note.find("NAME"); at != std::string::npos) note.replace(at, 4, name);
      expected.push_back(note);
    }
    EXPECT_EQ(m.listener.FNotes, expected);
    EXPECT_EQ(c.filesTotal(), 1u);
    EXPECT_EQ(c.filesSaved(), row.saved);
    EXPECT_EQ(c.filesFailed(), row.failed);

    // Wherever it ends up, the file is whole in exactly one place, and a file
    // already at the destination is never touched.
    const std::string newDestination = otherFolder + "/Image/" + name;
    EXPECT_EQ(holdsSample(work, "Canon.jpg"), row.place == inWork);
    EXPECT_EQ(pathExists(newDestination), row.place == atNewDestination);
    if (row.place == atNewDestination) {
      EXPECT_TRUE(holdsSample(newDestination, "Canon.jpg"));
      EXPECT_EQ(item->workFileName(), newDestination);
    }
    if (planted || row.prepare) {
      EXPECT_EQ(readText(destination), "the user's own file");
    } else {
      EXPECT_FALSE(pathExists(destination)) << "a partial copy was left behind";
    }
    if (row.place == inWork) {
      EXPECT_EQ(item->workFileName(), work);
    }
  }
  c.setSaveEventHandler(nullptr);
}

TEST(SaveRoadTest, ANameThatIsNoFileNameFailsThatFileAlone) {
  Machine m;
  auto& c = *m.controller;
  VXApp::ScanResultItem* nameless = m.found("GIF.gif", FileInf::ftGIF);
  VXApp::ScanResultItem* picture = m.found("BMP.bmp", FileInf::ftBMP);
  ASSERT_TRUE(nameless->setTargetFileName(""));
  c.startSave();
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isSaving(); }));
  const std::string name = picture->targetFileName();
  EXPECT_EQ(m.listener.FNotes,
            (Notes{"failed  resInvalidParameter", "started " + name, "completed " + name, "saveCompleted"}))
      << "never a retry question";
  EXPECT_EQ(c.filesFailed(), 1u);
  EXPECT_EQ(c.filesSaved(), 1u);
  // The refused file stays with its item, whole.
  EXPECT_TRUE(nameless->holdsWorkFile());
  EXPECT_TRUE(holdsSample(nameless->workFileName(), "GIF.gif"));
  EXPECT_TRUE(holdsSample(c.targetDirectory(0) + "/" + name, "BMP.bmp"));
}

TEST(SaveOrchestrationTest, WithoutKeptItemsTheSaveCompletesAtOnce) {
  Machine m;
  auto& c = *m.controller;
  ASSERT_TRUE(m.found("GIF.gif", FileInf::ftGIF)->setKeep(false));
  c.startSave();
  EXPECT_EQ(m.listener.FNotes, Notes{"saveCompleted"});
  EXPECT_FALSE(c.isSaving());
  EXPECT_EQ(c.filesTotal(), 0u);
  EXPECT_FLOAT_EQ(c.saveSession().progress(), 0.0f);
  // The session folder is made all the same; the item's file stays.
  EXPECT_TRUE(Files::isDirectory(c.targetDirectory(-1)));
  EXPECT_TRUE(VXAppTest::folderEntries(c.targetDirectory(-1)).empty());
}

// Thumbnails and previews asked for just before the save still arrive,
// although the save moves their files while the decodes wait or run.
TEST(SaveOrchestrationTest, PicturesAskedForBeforeASaveArriveFromTheMovedFiles) {
  Machine m;
  auto& c = *m.controller;
  std::vector<VXApp::ScanResultItem*> items;
  for (int round = 0; round < 2; ++round) {
    items.push_back(m.found("Canon.jpg", FileInf::ftExifJPEG));
    items.push_back(m.found("Nikon.jpg", FileInf::ftExifJPEG));
    items.push_back(m.found("PNG.png", FileInf::ftPNG));
    items.push_back(m.found("GIF.gif", FileInf::ftGIF));
    items.push_back(m.found("BMP.bmp", FileInf::ftBMP));
  }
  for (VXApp::ScanResultItem* item : items) {
    item->requestThumbnail();
    item->requestPreview();
  }
  c.startSave();
  const auto settled = [&] {
    for (VXApp::ScanResultItem* item : items)
      if (item->thumbnailState() == VXApp::iisGenerating || item->previewState() == VXApp::iisGenerating) return false;
    return !c.isSaving();
  };
  ASSERT_TRUE(m.pumpUntil(settled));
  EXPECT_EQ(c.filesSaved(), items.size());
  for (VXApp::ScanResultItem* item : items) {
    EXPECT_TRUE(item->workFileName().rfind(m.saveFolder, 0) == 0) << item->workFileName();
    EXPECT_EQ(item->thumbnailState(), VXApp::iisLoaded) << item->targetFileName();
    EXPECT_EQ(item->previewState(), VXApp::iisLoaded) << item->targetFileName();
  }
}

// Stopping while two files are queued drops those not started: the save ends
// with the file in hand, if any, reported; each file is whole in exactly one
// place and its item knows which.
TEST(SaveOrchestrationTest, StopWithTwoFilesInFlightEndsWithTheFileInHand) {
  Machine m;
  auto& c = *m.controller;
  VXApp::ScanResultItem* first = m.found("Canon.jpg", FileInf::ftExifJPEG);
  VXApp::ScanResultItem* second = m.found("PNG.png", FileInf::ftPNG);
  const std::string firstWork = first->workFileName(), secondWork = second->workFileName();
  c.startSave();
  EXPECT_TRUE(c.isSaving());
  c.pauseSave();
  c.stopSave();
  c.resumeSave();
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isSaving(); }));
  const std::string firstName = first->targetFileName();
  const bool firstSaved = first->saved();
  const Notes expected = firstSaved ? Notes{"started " + firstName, "completed " + firstName, "aborted resCancelled"}
                                    : Notes{"aborted resCancelled"};
  EXPECT_EQ(m.listener.FNotes, expected);
  const std::string folder = c.targetDirectory(0) + "/";
  for (VXApp::ScanResultItem* item : {first, second}) {
    const std::string saved = folder + item->targetFileName();
    EXPECT_EQ(item->workFileName(), item->saved() ? saved : item->key());
    EXPECT_NE(pathExists(saved), pathExists(item->key())) << item->key();
  }
  EXPECT_TRUE(holdsSample(first->workFileName(), "Canon.jpg"));
  EXPECT_TRUE(holdsSample(second->workFileName(), "PNG.png"));
  // The second was queued behind the first: never started.
  EXPECT_FALSE(second->saved());
  EXPECT_EQ(c.filesSaved(), firstSaved ? 1u : 0u);
  EXPECT_EQ(c.unsavedFileCount(), firstSaved ? 1u : 2u);
}

TEST(SaveOrchestrationTest, APauseHoldsBackTheEndUntilResumed) {
  Machine m;
  auto& c = *m.controller;
  m.found("GIF.gif", FileInf::ftGIF);
  m.found("BMP.bmp", FileInf::ftBMP);
  c.startSave();
  c.pauseSave();
  ASSERT_TRUE(m.pumpUntil([&] { return c.filesSaved() == 2; }));
  for (int i = 0; i < 5; ++i) c.onTimer();
  EXPECT_TRUE(c.isSaving());
  EXPECT_FALSE(m.listener.ended());
  EXPECT_FLOAT_EQ(c.saveSession().progress(), 1.0f);
  c.resumeSave();
  EXPECT_FALSE(c.isSaving());
  EXPECT_EQ(m.listener.FNotes.back(), "saveCompleted");
  EXPECT_EQ(m.listener.FCompleted.size(), 2u);
  c.stopSave();  // no save thread: nothing to stop
  EXPECT_FALSE(c.isSaving());
}

// The save thread pauses itself on a destination that refuses a file until
// the user has answered. An earlier file's unrelated failure, reported after that pause,
// must not let the thread go on saving meanwhile.
TEST(SaveOrchestrationTest, AnotherFilesFailureKeepsTheQuestionsPause) {
  Machine m;
  auto& c = *m.controller;
  VXAppTest::InjectedOperations operations;
  operations.FRenameError = EXDEV;
  operations.FOnCreate = [](VXAppTest::InjectedOperations& o, const std::string& destination) {
    o.FReadError = destination.ends_with(".gif") ? EIO : 0;
    o.FCreateError = destination.ends_with(".bmp") ? EACCES : 0;
  };
  c.FOperations = &operations;
  const std::string gif = m.found("GIF.gif", FileInf::ftGIF)->targetFileName();
  const std::string bmp = m.found("BMP.bmp", FileInf::ftBMP)->targetFileName();
  VXApp::ScanResultItem* third = m.found("PNG.png", FileInf::ftPNG);
  const std::string thirdWork = third->workFileName();
  bool pausedWhileAsked = false;
  bool savedWhileAsked = false;
  m.listener.FOnAskAccess = [&] {
    pausedWhileAsked = c.FSaveThread->isSavingPaused();
    savedWhileAsked = pathExists(c.targetDirectory(0) + "/" + third->targetFileName());
    return false;
  };
  c.startSave();
  // Both failures happen before the first tick reports them: the thread
  // pauses itself at the second.
  ASSERT_TRUE(VXAppTest::waitUntil([&] { return c.FSaveThread->isSavingPaused(); }));
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isSaving(); }));
  EXPECT_EQ(m.listener.FNotes, (Notes{"started " + gif, "failed " + gif + " resIOError", "started " + bmp, "askAccess",
                                      "aborted resAccessDenied"}));
  EXPECT_TRUE(pausedWhileAsked) << "the other failure resumed the thread";
  EXPECT_FALSE(savedWhileAsked) << "saving went on while the user was asked";
  EXPECT_TRUE(holdsSample(thirdWork, "PNG.png"));
}

}  // namespace

// A destination with Windows name rules (a USB stick, NTFS with
// windows_names) whose names are short as on an encrypted home (143 bytes):
// it refuses what such a file system refuses, with the errors it gives.
class WindowsNamesOperations : public VXAppTest::InjectedOperations {
 public:
  static int nameError(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    if (name.size() > 143) return ENAMETOOLONG;
    if (name.find_first_of("?*:\"<>|\\") != std::string::npos) return EINVAL;
    if (name.back() == '.' || name.back() == ' ') return EINVAL;
    std::string stem = name.substr(0, name.find('.'));
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (stem == "CON" || stem == "NUL" || stem == "AUX" || stem == "PRN") return EINVAL;
    return 0;
  }
  int renameNoReplace(const std::string& from, const std::string& to) override {
    if (const int error = nameError(to); error != 0) return error;
    return InjectedOperations::renameNoReplace(from, to);
  }
  int link(const std::string& from, const std::string& to) override {
    if (const int error = nameError(to); error != 0) return error;
    return InjectedOperations::link(from, to);
  }
  int createExclusive(const std::string& path, int& fd) override {
    if (const int error = nameError(path); error != 0) return error;
    return InjectedOperations::createExclusive(path, fd);
  }
};

TEST(SaveRoadTest, NamesTheDestinationRefusesAreSavedUnderNamesItTakes) {
  const std::string longName = std::string(200, 'L') + ".jpg";
  struct Row {
    std::string FTarget;
    std::string FSaved;  // "File###.jpg": a generated name
  };
  const Row rows[] = {
      {"plain.jpg", "plain.jpg"},       {"Report June?.jpg", "Report June_.jpg"},
      {"CON.jpg", "_CON.jpg"},          {"a*b.jpg", "a_b.jpg"},
      {"a?b.jpg", "a_b (2).jpg"},       {"trailing.jpg.", "trailing.jpg_"},
      {longName, "File###.jpg"},
  };
  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "copied" : "moved");
    Machine m;
    auto& c = *m.controller;
    WindowsNamesOperations operations;
    if (copy) operations.FRenameError = EXDEV;
    c.FOperations = &operations;
    std::vector<VXApp::ScanResultItem*> items;
    for (const Row& row : rows) {
      items.push_back(m.found("Canon.jpg", FileInf::ftExifJPEG));
      ASSERT_TRUE(items.back()->setTargetFileName(row.FTarget)) << row.FTarget;
    }
    c.startSave();
    ASSERT_TRUE(m.pumpUntil([&] { return !c.isSaving(); }));
    EXPECT_EQ(m.listener.FNotes.back(), "saveCompleted");
    EXPECT_EQ(c.filesSaved(), std::size(rows)) << "every file is saved, none asked about";
    EXPECT_EQ(c.filesFailed(), 0u);
    // Only the name the destination refused is its doing; the others were
    // made portable before any was tried.
    EXPECT_EQ(c.lastSaveOutcome().renamed, 1u);
    EXPECT_EQ(c.lastSaveOutcome().namesMapped, std::size(rows) - 2);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      SCOPED_TRACE(rows[i].FTarget);
      ASSERT_TRUE(items[i]->saved());
      const std::string saved = items[i]->workFileName();
      EXPECT_EQ(saved.rfind(c.targetDirectory(0) + "/", 0), 0u) << saved;
      std::string name = saved.substr(saved.rfind('/') + 1);
      if (rows[i].FSaved == "File###.jpg" && name.size() == 11 && name.rfind("File", 0) == 0) name.replace(4, 3, "###");
      EXPECT_EQ(name, rows[i].FSaved);
      EXPECT_TRUE(holdsSample(saved, "Canon.jpg"));
    }
    EXPECT_EQ(VXAppTest::folderEntries(c.targetDirectory(0)).size(), std::size(rows));
  }
}

// A destination that holds `FRoom` bytes: each copy reserves its size and a
// removed copy gives it back, as a real file system does.
class LimitedRoomOperations : public VXAppTest::InjectedOperations {
 public:
  explicit LimitedRoomOperations(std::uint64_t room) : FRoom(room) { FRenameError = EXDEV; }
  int createExclusive(const std::string& path, int& fd) override {
    FTried.push_back(path.substr(path.rfind('/') + 1));
    const int error = InjectedOperations::createExclusive(path, fd);
    if (error == 0) FPaths[fd] = path;
    return error;
  }
  int allocate(int fd, std::uint64_t size) override {
    if (FUsed + size > FRoom) return ENOSPC;
    FUsed += size;
    FSizes[FPaths[fd]] = size;
    return InjectedOperations::allocate(fd, size);
  }
  int remove(const std::string& path) override {
    if (const auto at = FSizes.find(path); at != FSizes.end()) {
      FUsed -= at->second;
      FSizes.erase(at);
    }
    return InjectedOperations::remove(path);
  }

  std::uint64_t FRoom;
  std::uint64_t FUsed = 0;
  std::vector<std::string> FTried;  // names whose copy was begun

 private:
  std::map<int, std::string> FPaths;
  std::map<std::string, std::uint64_t> FSizes;
};

// The files of a save into a destination too small for all, in list order.
struct RoomSample {
  const char* FSample;
  std::uint64_t FSize;
};
const RoomSample kRoomSamples[] = {{"Canon.jpg", 2697},     {"Google.jpg", 41417}, {"Minolta.jpg", 13501},
                                   {"ExifTool.jpg", 26106}, {"XMP.jpg", 10314},    {"Google.jpg", 41417},
                                   {"Kodak.jpg", 3375},     {"Nikon.jpg", 1703}};

std::vector<VXApp::ScanResultItem*> findRoomSamples(Machine& m) {
  std::vector<VXApp::ScanResultItem*> items;
  for (const RoomSample& sample : kRoomSamples) {
    items.push_back(m.found(sample.FSample, FileInf::ftExifJPEG));
    EXPECT_EQ(items.back()->fileSize(), sample.FSize) << sample.FSample;
  }
  return items;
}

std::vector<std::string> savedSamples(const std::vector<VXApp::ScanResultItem*>& items) {
  std::vector<std::string> saved;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i]->saved()) {
      EXPECT_TRUE(holdsSample(items[i]->workFileName(), kRoomSamples[i].FSample)) << items[i]->workFileName();
      saved.push_back(kRoomSamples[i].FSample);
    }
  return saved;
}

TEST(SaveRoadTest, AFullDestinationTakesWhatFitsInListOrderAndTheRestLater) {
  for (const bool freeSpace : {false, true}) {
    SCOPED_TRACE(freeSpace ? "the user frees space" : "the user stops");
    Machine m;
    auto& c = *m.controller;
    // Room for Canon, Minolta and Kodak: each file too big for what is left
    // is left out, and every later file at least as big is not even begun.
    LimitedRoomOperations operations(20000);
    c.FOperations = &operations;
    const std::vector<VXApp::ScanResultItem*> items = findRoomSamples(m);
    unsigned leftOutWhenAsked = 0;
    m.listener.FOnAskSpace = [&] {
      leftOutWhenAsked = c.filesLeftOut();
      if (freeSpace) operations.FRoom = UINT64_MAX;
      return freeSpace;
    };
    c.startSave();
    ASSERT_TRUE(m.pumpUntil([&] { return !c.isSaving(); }));

    EXPECT_EQ(leftOutWhenAsked, 5u);
    std::vector<std::string> firstTries;
    for (const std::size_t i : {0, 1, 2, 3, 4, 6, 7}) firstTries.push_back(items[i]->targetFileName());
    EXPECT_EQ(std::vector<std::string>(operations.FTried.begin(),
                                       operations.FTried.begin() + std::min(operations.FTried.size(), firstTries.size())),
              firstTries)
        << "the second Google.jpg is left out without a try";
    EXPECT_EQ(std::count(m.listener.FNotes.begin(), m.listener.FNotes.end(), "askSpace"), 1)
        << "asked once, after every file was tried";
    if (freeSpace) {
      EXPECT_EQ(m.listener.FNotes.back(), "saveCompleted");
      EXPECT_EQ(savedSamples(items).size(), std::size(kRoomSamples));
      EXPECT_EQ(c.lastSaveOutcome().leftOut, 0u);
    } else {
      EXPECT_EQ(m.listener.FNotes.back(), "aborted resOutOfSpace");
      EXPECT_EQ(savedSamples(items), (std::vector<std::string>{"Canon.jpg", "Minolta.jpg", "Kodak.jpg"}));
      EXPECT_EQ(c.lastSaveOutcome().saved, 3u);
      EXPECT_EQ(c.lastSaveOutcome().leftOut, 5u);
      EXPECT_EQ(c.lastSaveOutcome().left, 5u);
      EXPECT_EQ(c.filesFailed(), 0u);
      EXPECT_FLOAT_EQ(c.saveSession().progress(), 1.0f);
      // No partial copy stays; the files left out stay whole in their work files.
      EXPECT_EQ(VXAppTest::folderEntries(c.targetDirectory(0)).size(), 3u);
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i]->saved()) {
          EXPECT_TRUE(holdsSample(items[i]->workFileName(), kRoomSamples[i].FSample));
        }
      }
    }
  }
}

// The same on a real file system of 28 KiB (7 pages of tmpfs): mounting one
// needs root, so elsewhere the injected destination above stands for it.
TEST(SaveRoadTest, ASmallTmpfsTakesWhatFitsInListOrder) {
  Machine m;
  const std::string mountPoint = m.disk.path() + "/stick";
  ASSERT_TRUE(Files::createPath(mountPoint));
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=28k,mode=0755") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{mountPoint};
  auto& c = *m.controller;
  c.setSaveDirectory(mountPoint);
  const std::vector<VXApp::ScanResultItem*> items = findRoomSamples(m);
  m.listener.FOnAskSpace = [&] { return false; };
  c.startSave();
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isSaving(); }));
  EXPECT_EQ(m.listener.FNotes.back(), "aborted resOutOfSpace");
  // In pages: Canon 1, Minolta 4, Kodak 1, Nikon 1 fit; XMP (3) no longer.
  EXPECT_EQ(savedSamples(items), (std::vector<std::string>{"Canon.jpg", "Minolta.jpg", "Kodak.jpg", "Nikon.jpg"}));
  EXPECT_EQ(c.lastSaveOutcome().leftOut, 4u);
  EXPECT_EQ(VXAppTest::folderEntries(c.targetDirectory(0)).size(), 4u) << "no partial copy stays";
}

namespace {

VX::RecoveredFileInfoImpl::Named named(const std::string& name, const std::string& path, const std::string& label,
                                       std::uint32_t volume, VX::ERecoveredState state = VX::rsLive) {
  VX::RecoveredFileInfoImpl::Named file;
  file.FileSystem = "FAT32";
  file.Name = name;
  file.Path = path;
  file.VolumeLabel = label;
  file.VolumeIndex = volume;
  file.State = state;
  return file;
}

// Every regular file below the folder, as paths relative to it.
std::set<std::string> filesBelow(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.insert(std::filesystem::relative(entry.path(), folder).string());
  return files;
}

}  // namespace

// Files a file system names are saved under their volume's folder and their
// own folders, whatever a hostile card calls them; files found by content go
// to their category folder as before; an overwritten file only when ticked.
// Nothing lands outside the session folder.
TEST(SaveRoadTest, NamedFilesGoUnderTheirVolumeAndFoldersAndNowhereElse) {
  Machine m;
  auto& c = *m.controller;
  const std::string longName = std::string(300, 'n') + ".jpg";
  const std::string longFolder(300, 'f');
  struct Row {
    const char* sample;
    VX::RecoveredFileInfoImpl::Named file;
    std::string expected;  // below the session folder; "" for not saved
  };
  const std::vector<Row> rows = {
      {"Canon.jpg", named("IMG_0001.JPG", "DCIM/100CANON/", "CANON", 1), "CANON/DCIM/100CANON/IMG_0001.JPG"},
      {"Nikon.jpg", named("IMG_0001.JPG", "DCIM/101CANON/", "CANON", 1, VX::rsDeleted),
       "CANON/DCIM/101CANON/IMG_0001.JPG"},
      {"PNG.png", named("img_0001.jpg", "dcim/100canon/", "CANON", 1, VX::rsDeleted),
       "CANON/dcim/100canon/img_0001 (1).jpg"},
      {"GIF.gif", named("passwd", "../../etc/", "", 2), "Volume 2/__/__/etc/passwd"},
      {"BMP.bmp", named("x.bmp", "/abs/olute/", "NO NAME", 2), "Volume 2/abs/olute/x.bmp"},
      {"Canon.jpg", named("..", "", "../evil", 3), ".._evil/File001"},
      {"Nikon.jpg", named("a\\b.jpg", "a:b/", "../evil", 3), ".._evil/a_b/a_b.jpg"},
      {"PNG.png", named(longName, longFolder + "/", "CANON", 4),
       "CANON (4)/" + std::string(255, 'f') + "/" + std::string(251, 'n') + ".jpg"},
      {"GIF.gif", named("OLD.JPG", "DCIM/", "CANON", 1, VX::rsOverwritten), ""},
  };
  std::vector<VXApp::ScanResultItem*> items;
  for (const Row& row : rows) items.push_back(m.foundNamed(row.sample, row.file));
  VXApp::ScanResultItem* carved = m.found("BMP.bmp", FileInf::ftBMP);
  EXPECT_FALSE(items.back()->keep()) << "an overwritten file starts unticked";

  c.startSave();
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isSaving(); }));
  EXPECT_EQ(c.filesFailed(), 0u);
  std::string session = c.targetDirectory(-1);
  while (session.ends_with('/')) session.pop_back();
  std::set<std::string> expected;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].expected);
    if (rows[i].expected.empty()) {
      EXPECT_FALSE(items[i]->saved());
      continue;
    }
    expected.insert(rows[i].expected);
    EXPECT_EQ(items[i]->workFileName(), session + "/" + rows[i].expected);
    EXPECT_TRUE(holdsSample(session + "/" + rows[i].expected, rows[i].sample));
  }
  const std::string carvedPath = c.destination().categorySaveDirectory(0) + "/" + carved->targetFileName();
  expected.insert(carvedPath);
  EXPECT_TRUE(holdsSample(session + "/" + carvedPath, "BMP.bmp"));
  EXPECT_EQ(filesBelow(session), expected);
  // Beside the destination only what was there before the save.
  EXPECT_EQ(filesBelow(m.saveFolder).size(), expected.size());
  std::set<std::string> besides;
  for (const std::string& entry : VXAppTest::folderEntries(m.disk.path())) besides.insert(entry);
  EXPECT_EQ(besides, (std::set<std::string>{"Recovered", "found", "tmp"}));

  // The overwritten entry is listed only: it cannot be ticked, and no other
  // file's bytes are ever saved under its name.
  EXPECT_FALSE(items.back()->setKeep(true));
  c.startSave();
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isSaving(); }));
  EXPECT_FALSE(items.back()->saved());
  EXPECT_FALSE(std::filesystem::exists(session + "/CANON/DCIM/OLD.JPG"));
}

}  // namespace VXBaseControllerSaveTestFile
