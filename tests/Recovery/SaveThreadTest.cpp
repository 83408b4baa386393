#include "Recovery/SaveThread.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/ErrorCodes.h"
#include "Foundation/FileOwner.h"
#include "Recovery/FoundFileStream.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

namespace SaveThreadTestFile {

namespace {

using ErrorCodes::EResult;
using VXApp::SaveFileOperations;
using VXApp::SaveThread;
using VXApp::SaveThreadEvent;
namespace fs = std::filesystem;

bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The real file system with errors injected where a test says.
class InjectedOperations : public SaveFileOperations {
 public:
  int renameError = 0;        // answered instead of renaming
  int allocateError = 0;
  int readError = 0;
  int writeErrorAfter = -1;   // writes that succeed before ENOSPC
  int writeError = ENOSPC;
  int closeError = 0;
  int allocateCalls = 0;
  int refuseQuestionMark = 0;  // like a FAT volume: this error for names with "?"
  std::function<void(const std::string&)> beforeCreate;  // a racing writer
  int syncFileSystemError = 0;  // answered by each flush of the file system
  std::string failingFlushOf;   // a file whose own flush fails (EIO)
  int syncFileSystemCalls = 0;
  int syncAndCloseCalls = 0;
  std::map<int, std::string> created;  // descriptor: path

  int renameNoReplace(const std::string& from, const std::string& to) override {
    if (refuseQuestionMark != 0 && to.find('?') != std::string::npos) return refuseQuestionMark;
    if (renameError != 0) return renameError;
    if (beforeCreate) beforeCreate(to);
    return SaveFileOperations::renameNoReplace(from, to);
  }
  int link(const std::string& from, const std::string& to) override {
    if (refuseQuestionMark != 0) return EPERM;  // FAT has no hard links
    return SaveFileOperations::link(from, to);
  }
  int createExclusive(const std::string& path, int& fd) override {
    if (refuseQuestionMark != 0 && path.find('?') != std::string::npos) return refuseQuestionMark;
    if (beforeCreate) beforeCreate(path);
    const int error = SaveFileOperations::createExclusive(path, fd);
    if (error == 0) created[fd] = path;
    return error;
  }
  int allocate(int fd, std::uint64_t size) override {
    ++allocateCalls;
    return allocateError != 0 ? allocateError : SaveFileOperations::allocate(fd, size);
  }
  int read(int fd, char* buffer, std::size_t size, std::size_t& done) override {
    return readError != 0 ? readError : SaveFileOperations::read(fd, buffer, size, done);
  }
  int write(int fd, const char* buffer, std::size_t size, std::size_t& done) override {
    if (writeErrorAfter == 0) return writeError;
    if (writeErrorAfter > 0) --writeErrorAfter;
    // Small pieces so that "mid-copy" really is in the middle.
    return SaveFileOperations::write(fd, buffer, std::min<std::size_t>(size, 512), done);
  }
  int syncAndClose(int fd) override {
    ++syncAndCloseCalls;
    const bool failing = !failingFlushOf.empty() && created[fd] == failingFlushOf;
    const int closed = SaveFileOperations::syncAndClose(fd);
    if (failing) return EIO;
    return closeError != 0 ? closeError : closed;
  }
  int syncFileSystem(int fd) override {
    ++syncFileSystemCalls;
    const int synced = SaveFileOperations::syncFileSystem(fd);
    return syncFileSystemError != 0 ? syncFileSystemError : synced;
  }
};

// A work folder with copies of real samples, and a destination folder.
struct SaveBench {
  TestKit::TempDir root;
  std::string work = root.file("work");
  std::string dest = root.file("dest");

  SaveBench() {
    fs::create_directory(work);
    fs::create_directory(dest);
  }
  std::string workFile(const std::string& sample) {
    const std::string path = work + "/" + sample;
    fs::copy_file(TestKit::samplePath(sample), path);
    return path;
  }
};

void expectSample(const std::string& path, const std::string& sample) {
  ASSERT_TRUE(exists(path)) << path;
  EXPECT_EQ(TestKit::readFileBytes(path), TestKit::readFileBytes(TestKit::samplePath(sample))) << path;
}

// Pops events until `completedOrFailed` jobs have ended or 5 s have passed.
std::vector<std::unique_ptr<SaveThreadEvent>> collect(SaveThread& thread, std::size_t jobs) {
  std::vector<std::unique_ptr<SaveThreadEvent>> events;
  std::size_t ended = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (ended < jobs && std::chrono::steady_clock::now() < deadline) {
    const auto [taken, event] = thread.events().pop(20);
    if (!taken) continue;
    if (event->type() == SaveThreadEvent::completed || event->type() == SaveThreadEvent::failed) ++ended;
    events.emplace_back(event);
  }
  return events;
}

// The event that ended `source`'s job (completed or failed), after its started
// event; null when there is none.
const SaveThreadEvent* endOf(const std::vector<std::unique_ptr<SaveThreadEvent>>& events, const std::string& source) {
  bool started = false;
  for (const auto& event : events) {
    if (event->sourceName() != source) continue;
    if (event->type() == SaveThreadEvent::started) started = true;
    if (started && (event->type() == SaveThreadEvent::completed || event->type() == SaveThreadEvent::failed))
      return event.get();
  }
  return nullptr;
}

EResult failure(const SaveThreadEvent* event) {
  const auto* failed = dynamic_cast<const VXApp::SaveThreadEventFileSaveFailed*>(event);
  return failed != nullptr ? failed->result() : ErrorCodes::resOK;
}

TEST(SaveThread, MovesOrCopiesSamplesByteExactAndRemovesWorkFiles) {
  const std::vector<std::string> samples = {"Canon.jpg", "PDF.pdf", "GIF.gif", "BMP.bmp"};
  struct Road {
    const char* name;
    int renameError;
  };
  for (const Road road : {Road{"rename", 0}, Road{"copy across volumes", EXDEV}, Road{"link", ENOSYS}}) {
    SCOPED_TRACE(road.name);
    SaveBench bench;
    InjectedOperations ops;
    ops.renameError = road.renameError;
    SaveThread thread(false, &ops);
    for (const auto& sample : samples) thread.queueSave(bench.workFile(sample), bench.dest + "/" + sample);
    ASSERT_TRUE(thread.start());
    const auto events = collect(thread, samples.size());
    ASSERT_EQ(events.size(), 2 * samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const std::string expectedDest = bench.dest + "/" + samples[i];
      EXPECT_EQ(events[2 * i]->type(), SaveThreadEvent::started);
      EXPECT_EQ(events[2 * i + 1]->type(), SaveThreadEvent::completed);
      EXPECT_EQ(events[2 * i + 1]->sourceName(), bench.work + "/" + samples[i]);
      EXPECT_EQ(events[2 * i + 1]->destName(), expectedDest);
      expectSample(expectedDest, samples[i]);
    }
    EXPECT_TRUE(fs::is_empty(bench.work));
    EXPECT_FALSE(thread.isSavingPaused());
  }
}

// A found file still on the device: read once from its runs and written once
// into a new file. Nothing is written when the source check or the file's
// first bytes say the device is another one; the thread pauses until resumed,
// and checks again then.
TEST(SaveThread, FilesReadFromTheDeviceAreCheckedBeforeAByteIsWritten) {
  SaveBench bench;
  const std::vector<std::uint8_t> canon = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  // The photo at 4096 bytes into a device, in two runs, the second first.
  std::vector<std::uint8_t> device(64 * 1024, 0xEE);
  const std::size_t half = canon.size() / 2;
  std::copy(canon.begin() + half, canon.end(), device.begin() + 4096);
  std::copy(canon.begin(), canon.begin() + half, device.begin() + 4096 + (canon.size() - half) + 512);
  const std::string image = bench.root.writeFile("card.img", device);
  auto found = std::make_shared<VXApp::FoundFileDevice>(VXApp::FoundFileDevice::Place{image, 0, device.size(), 512},
                                                        nullptr);
  const VXApp::FoundFileStream::Runs runs = {{4096 + (canon.size() - half) + 512, half}, {4096, canon.size() - half}};
  const auto bytes = [&](std::uint64_t fingerprint) {
    SaveThread::DeviceBytes source;
    source.open = [found, runs] { return std::unique_ptr<Utils::RandomAccessStream>(new VXApp::FoundFileStream(found, runs)); };
    source.fingerprint = fingerprint;
    return source;
  };
  const std::uint64_t fingerprint =
      VXApp::fingerprintOf(canon.data(), std::min<std::size_t>(canon.size(), VXApp::fingerprintBytes));

  SaveThread thread;
  ErrorCodes::EResult deviceState = ErrorCodes::resSourceChanged;
  int checks = 0;
  thread.setSourceCheck([&] {
    ++checks;
    return deviceState;
  });
  ASSERT_TRUE(thread.start());
  thread.queueSave("runs:1", bench.dest + "/A.jpg", bytes(fingerprint));
  auto events = collect(thread, 1);
  ASSERT_EQ(events.size(), 2u);
  ASSERT_EQ(events[1]->type(), SaveThreadEvent::failed);
  EXPECT_EQ(static_cast<const VXApp::SaveThreadEventFileSaveFailed&>(*events[1]).result(), ErrorCodes::resSourceChanged);
  EXPECT_TRUE(thread.isSavingPaused());
  EXPECT_FALSE(exists(bench.dest + "/A.jpg"));

  // Back: checked once more, then each file against its first bytes.
  deviceState = ErrorCodes::resOK;
  thread.queueSave("runs:1", bench.dest + "/A.jpg", bytes(fingerprint));
  thread.queueSave("runs:2", bench.dest + "/B.jpg", bytes(fingerprint ^ 1));
  thread.queueSave("runs:3", bench.dest + "/C.jpg", bytes(fingerprint));
  thread.resumeSaving();
  events = collect(thread, 2);
  ASSERT_EQ(events.size(), 4u);
  ASSERT_NE(endOf(events, "runs:1"), nullptr);
  EXPECT_EQ(endOf(events, "runs:1")->type(), SaveThreadEvent::completed);
  expectSample(bench.dest + "/A.jpg", "Canon.jpg");
  ASSERT_NE(endOf(events, "runs:2"), nullptr);
  EXPECT_EQ(failure(endOf(events, "runs:2")), ErrorCodes::resSourceChanged);
  EXPECT_EQ(events[3].get(), endOf(events, "runs:2")) << "the file before it is told first";
  EXPECT_FALSE(exists(bench.dest + "/B.jpg"));
  EXPECT_TRUE(thread.isSavingPaused()) << "the next file waits for the user";
  thread.resumeSaving();
  events = collect(thread, 1);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1]->type(), SaveThreadEvent::completed);
  expectSample(bench.dest + "/C.jpg", "Canon.jpg");
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(TestKit::readFileBytes(image), device) << "the device is never written";
}

// Copies from the device are flushed to the disk a batch at a time, not
// file by file, and each is told saved only once its batch is on the disk.
// When a batch's flush fails, each file's own flush says which copy is
// lost: that one fails and is removed, the others stay saved.
TEST(SaveThread, CopiesFromTheDeviceAreFlushedByTheBatch) {
  SaveBench bench;
  const std::vector<std::uint8_t> gif = TestKit::readFileBytes(TestKit::samplePath("GIF.gif"));
  std::vector<std::uint8_t> device(64 * 1024, 0xEE);
  std::copy(gif.begin(), gif.end(), device.begin() + 8192);
  const std::string image = bench.root.writeFile("card.img", device);
  auto found = std::make_shared<VXApp::FoundFileDevice>(VXApp::FoundFileDevice::Place{image, 0, device.size(), 512},
                                                        nullptr);
  const VXApp::FoundFileStream::Runs runs = {{8192, gif.size()}};
  SaveThread::DeviceBytes bytes;
  bytes.open = [found, runs] { return std::unique_ptr<Utils::RandomAccessStream>(new VXApp::FoundFileStream(found, runs)); };
  bytes.fingerprint = VXApp::fingerprintOf(gif.data(), std::min<std::size_t>(gif.size(), VXApp::fingerprintBytes));
  const auto source = [](std::size_t n) { return "runs:" + std::to_string(n); };
  const auto destination = [&](std::size_t n) { return bench.dest + "/" + std::to_string(n) + ".gif"; };

  struct Case {
    const char* name;
    std::size_t files;
    int flushError;      // of the file system's flush
    std::size_t lost;    // the file whose own flush fails then (0: none)
  };
  for (const Case c : {Case{"many files", 150, 0, 0}, Case{"a failed flush", 10, EIO, 7}}) {
    SCOPED_TRACE(c.name);
    InjectedOperations ops;
    ops.syncFileSystemError = c.flushError;
    if (c.lost != 0) ops.failingFlushOf = destination(c.lost);
    SaveThread thread(false, &ops);
    for (std::size_t n = 1; n <= c.files; ++n) thread.queueSave(source(n), destination(n), bytes);
    ASSERT_TRUE(thread.start());
    const auto events = collect(thread, c.files);
    ASSERT_EQ(events.size(), 2 * c.files);
    std::size_t lastEnd = 0;
    for (std::size_t n = 1; n <= c.files; ++n) {
      SCOPED_TRACE(n);
      const SaveThreadEvent* end = endOf(events, source(n));
      ASSERT_NE(end, nullptr);
      // In the jobs' order.
      const auto at = static_cast<std::size_t>(
          std::find_if(events.begin(), events.end(), [&](const auto& e) { return e.get() == end; }) - events.begin());
      EXPECT_GT(at, lastEnd);
      lastEnd = at;
      if (n == c.lost) {
        EXPECT_EQ(failure(end), ErrorCodes::resIOError);
        EXPECT_FALSE(exists(destination(n))) << "a copy that did not reach the disk is removed";
      } else {
        EXPECT_EQ(end->type(), SaveThreadEvent::completed);
        EXPECT_EQ(TestKit::readFileBytes(destination(n)), gif);
      }
    }
    if (c.flushError == 0) {
      EXPECT_EQ(ops.syncAndCloseCalls, 0) << "no file is flushed on its own";
      EXPECT_GE(ops.syncFileSystemCalls, 1);
      EXPECT_LE(static_cast<std::size_t>(ops.syncFileSystemCalls), c.files / 16) << "flushed file by file";
    } else {
      EXPECT_EQ(static_cast<std::size_t>(ops.syncAndCloseCalls), c.files) << "each file's flush tells which failed";
    }
    std::error_code error;
    for (std::size_t n = 1; n <= c.files; ++n) fs::remove(destination(n), error);
  }
  EXPECT_EQ(TestKit::readFileBytes(image), device) << "the device is never written";
}

// Each copy says whether it may be a recording ("ftyp" at byte 4), so that
// the save's end looks for cut recordings only in those.
TEST(SaveThread, ACopyTellsWhetherItMayBeARecording) {
  struct Row {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool mayBe;
  };
  const std::vector<Row> rows = {
      {"a picture", TestKit::readFileBytes(TestKit::samplePath("GIF.gif")), false},
      {"an MPEG-4 recording", TestKit::readFileBytes(TestKit::samplePath("QuickTime.m4a")), true},
      {"shorter than a file-type box", {0, 0, 0, 8, 'f', 't', 'y'}, false},
  };
  SaveBench bench;
  std::vector<std::uint8_t> device;
  std::vector<VXApp::FoundFileStream::Runs> runs;
  for (const Row& row : rows) {
    runs.push_back({{device.size(), row.bytes.size()}});
    device.insert(device.end(), row.bytes.begin(), row.bytes.end());
    device.resize((device.size() + 511) / 512 * 512, 0xEE);
  }
  const std::string image = bench.root.writeFile("card.img", device);
  auto found = std::make_shared<VXApp::FoundFileDevice>(VXApp::FoundFileDevice::Place{image, 0, device.size(), 512},
                                                        nullptr);
  SaveThread thread;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SaveThread::DeviceBytes bytes;
    bytes.open = [found, run = runs[i]] {
      return std::unique_ptr<Utils::RandomAccessStream>(new VXApp::FoundFileStream(found, run));
    };
    thread.queueSave("runs:" + std::to_string(i), bench.dest + "/" + std::to_string(i), bytes);
  }
  ASSERT_TRUE(thread.start());
  const auto events = collect(thread, rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    const auto* saved =
        dynamic_cast<const VXApp::SaveThreadEventFileSaveCompleted*>(endOf(events, "runs:" + std::to_string(i)));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->mayBeRecording(), rows[i].mayBe);
    EXPECT_EQ(TestKit::readFileBytes(bench.dest + "/" + std::to_string(i)), rows[i].bytes);
  }
}

// A saved file is the user's on every road: a moved work file loses its
// private mode for the one the umask leaves, and under rights gained
// through the restart it is given to the user, through the descriptor of
// the very file that now has the destination's name.
TEST(SaveThread, SavedFilesTakeTheUsersModeAndOwnerOnEveryRoad) {
  struct Road {
    const char* name;
    int renameError;
  };
  const mode_t userMode = Files::newFileMode(Files::processUmask());
  for (const Road road : {Road{"rename", 0}, Road{"copy across volumes", EXDEV}, Road{"link", ENOSYS}}) {
    SCOPED_TRACE(road.name);
    SaveBench bench;
    InjectedOperations ops;
    ops.renameError = road.renameError;
    std::vector<std::pair<ino_t, uid_t>> given;
    const Files::FileOwner owner(4321, 4322, [&](int fd, uid_t uid, gid_t gid) {
      struct stat info {};
      EXPECT_EQ(::fstat(fd, &info), 0);
      EXPECT_EQ(gid, 4322u);
      given.emplace_back(info.st_ino, uid);
      return 0;
    });
    const std::string work = bench.workFile("Canon.jpg");
    ASSERT_EQ(::chmod(work.c_str(), 0600), 0) << "work files are private";
    SaveThread thread(false, &ops, owner);
    std::string saved;
    ASSERT_EQ(thread.saveFile(work, bench.dest + "/Canon.jpg", saved), ErrorCodes::resOK);
    struct stat info {};
    ASSERT_EQ(::stat(saved.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, userMode);
    EXPECT_EQ(given, (std::vector<std::pair<ino_t, uid_t>>{{info.st_ino, 4321}}));
    expectSample(saved, "Canon.jpg");

    // Without an owner to hand to, nothing is handed; the mode is the user's all the same.
    SaveThread plain(false, &ops);
    const std::string second = bench.workFile("GIF.gif");
    ASSERT_EQ(::chmod(second.c_str(), 0600), 0);
    ASSERT_EQ(plain.saveFile(second, bench.dest + "/GIF.gif", saved), ErrorCodes::resOK);
    ASSERT_EQ(::stat(saved.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, userMode);
    EXPECT_EQ(given.size(), 1u);

    if (::geteuid() != 0) continue;  // only root gives files away
    SaveThread asRoot(false, &ops, Files::FileOwner(65534, 65534));
    const std::string third = bench.workFile("BMP.bmp");
    ASSERT_EQ(asRoot.saveFile(third, bench.dest + "/BMP.bmp", saved), ErrorCodes::resOK);
    ASSERT_EQ(::stat(saved.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
  if (::geteuid() != 0) GTEST_SKIP() << "the hand-over to a real user needs root";
}

TEST(SaveThread, FailedJobsKeepTheWorkFileAndLeaveNoPartialDestination) {
  struct Case {
    const char* name;
    std::function<void(InjectedOperations&, const std::string& dest)> arrange;
    EResult expected;
    bool copyRoad;  // rename refused with EXDEV
  };
  const std::vector<Case> cases = {
      {"no space at allocation", [](InjectedOperations& ops, auto&) { ops.allocateError = ENOSPC; },
       ErrorCodes::resOutOfSpace, true},
      {"no space mid-copy", [](InjectedOperations& ops, auto&) { ops.writeErrorAfter = 3; },
       ErrorCodes::resOutOfSpace, true},
      {"write refused by a read-only volume",
       [](InjectedOperations& ops, auto&) {
         ops.writeErrorAfter = 1;
         ops.writeError = EROFS;
       },
       ErrorCodes::resAccessDenied, true},
      {"read error of the work file", [](InjectedOperations& ops, auto&) { ops.readError = EIO; },
       ErrorCodes::resIOError, true},
      {"close fails", [](InjectedOperations& ops, auto&) { ops.closeError = EIO; }, ErrorCodes::resIOError, true},
      {"destination folder missing", [](InjectedOperations&, auto&) {}, ErrorCodes::resAccessDenied, true},
      {"destination appears before the rename",
       [](InjectedOperations& ops, auto&) {
         ops.beforeCreate = [](const std::string& path) { writeText(path, "theirs"); };
       },
       ErrorCodes::resAlreadyExists, false},
      {"destination appears before the copy creates it",
       [](InjectedOperations& ops, auto&) {
         ops.beforeCreate = [](const std::string& path) {
           if (!exists(path)) writeText(path, "theirs");
         };
       },
       ErrorCodes::resAlreadyExists, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveBench bench;
    InjectedOperations ops;
    if (c.copyRoad) ops.renameError = EXDEV;
    std::string dest = bench.dest + "/Canon.jpg";
    if (std::string(c.name) == "destination folder missing") dest = bench.dest + "/missing/Canon.jpg";
    c.arrange(ops, dest);
    const std::string work = bench.workFile("Canon.jpg");
    SaveThread thread(false, &ops);
    std::string savedName;
    EXPECT_EQ(thread.saveFile(work, dest, savedName), c.expected);
    EXPECT_EQ(savedName, "");
    expectSample(work, "Canon.jpg");
    if (c.expected == ErrorCodes::resAlreadyExists) {
      EXPECT_EQ(TestKit::readFileBytes(dest), (std::vector<std::uint8_t>{'t', 'h', 'e', 'i', 'r', 's'}));
    } else {
      EXPECT_FALSE(exists(dest));
    }
  }
}

TEST(SaveThread, NeverReplacesOrFollowsAnExistingDestinationEntry) {
  // A plain file, a symlink to a full device and a symlink to a file outside
  // the destination: none is written through, by either road.
  for (const int renameError : {0, EXDEV}) {
    SaveBench bench;
    const std::string outside = bench.root.writeFile("outside.txt", {'o', 'k'});
    InjectedOperations ops;
    ops.renameError = renameError;
    SaveThread thread(false, &ops);
    std::string savedName;
    const std::string file = bench.root.writeFile("dest/a.jpg", {'x'});
    ASSERT_EQ(::symlink("/dev/full", (bench.dest + "/b.jpg").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (bench.dest + "/c.jpg").c_str()), 0);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
      SCOPED_TRACE(name);
      const std::string work = bench.workFile("Canon.jpg");
      EXPECT_EQ(thread.saveFile(work, bench.dest + "/" + name, savedName), ErrorCodes::resAlreadyExists);
      expectSample(work, "Canon.jpg");
      fs::remove(work);
    }
    EXPECT_EQ(TestKit::readFileBytes(file), std::vector<std::uint8_t>{'x'});
    EXPECT_EQ(TestKit::readFileBytes(outside), (std::vector<std::uint8_t>{'o', 'k'}));
    EXPECT_TRUE(fs::is_symlink(bench.dest + "/b.jpg"));
  }
}

TEST(SaveThread, NamesThatWouldLeaveTheFolderFailTheFile) {
  struct Case {
    std::string name;
    EResult expected;
  };
  const std::vector<Case> cases = {{"..", ErrorCodes::resInvalidParameter},
                                   {".", ErrorCodes::resInvalidParameter},
                                   {"", ErrorCodes::resInvalidParameter},
                                   {"..\\..\\evil.jpg", ErrorCodes::resInvalidParameter},
                                   {std::string(256, 'a'), ErrorCodes::resNameTooLong}};
  SaveBench bench;
  const std::string work = bench.workFile("GIF.gif");
  SaveThread thread;
  for (const auto& c : cases) {
    std::string savedName;
    EXPECT_EQ(thread.saveFile(work, bench.dest + "/" + c.name, savedName), c.expected) << c.name;
  }
  expectSample(work, "GIF.gif");
  EXPECT_TRUE(fs::is_empty(bench.dest));
}

TEST(SaveThread, ANameTheDestinationRefusesFailsThatFileAndLeavesNothing) {
  // A deleted FAT short name keeps "?" in its first place; FAT, exFAT and
  // NTFS with Windows names refuse it. The caller then tries another name.
  struct Case {
    int error;
    EResult expected;
  };
  for (const Case c : {Case{EINVAL, ErrorCodes::resInvalidParameter}, Case{EILSEQ, ErrorCodes::resInvalidParameter},
                       Case{ENAMETOOLONG, ErrorCodes::resNameTooLong}}) {
    SCOPED_TRACE(c.error);
    SaveBench bench;
    InjectedOperations ops;
    ops.refuseQuestionMark = c.error;
    const std::string work = bench.workFile("PDF.pdf");
    SaveThread thread(false, &ops);
    std::string savedName;
    EXPECT_EQ(thread.saveFile(work, bench.dest + "/?DF.pdf", savedName), c.expected);
    EXPECT_TRUE(savedName.empty());
    expectSample(work, "PDF.pdf");
    EXPECT_TRUE(fs::is_empty(bench.dest));
  }
}

TEST(SaveThread, EmptyAndMissingSources) {
  SaveBench bench;
  InjectedOperations ops;
  ops.renameError = EXDEV;
  SaveThread thread(false, &ops);
  std::string savedName;
  const std::string empty = bench.root.writeFile("work/empty.bin", {});
  EXPECT_EQ(thread.saveFile(empty, bench.dest + "/empty.bin", savedName), ErrorCodes::resOK);
  EXPECT_TRUE(exists(bench.dest + "/empty.bin"));
  EXPECT_EQ(fs::file_size(bench.dest + "/empty.bin"), 0u);
  EXPECT_FALSE(exists(empty));
  EXPECT_EQ(thread.saveFile(bench.work + "/gone.bin", bench.dest + "/gone.bin", savedName), ErrorCodes::resNotFound);
  EXPECT_FALSE(exists(bench.dest + "/gone.bin"));
}

TEST(SaveThread, AFileWithoutRoomIsLeftOutAndOnlySmallerOnesAreTriedAfterIt) {
  SaveBench bench;
  InjectedOperations ops;
  ops.renameError = EXDEV;
  ops.allocateError = ENOSPC;
  SaveThread thread(false, &ops);
  const std::string canon = bench.workFile("Canon.jpg");  // 2697 bytes
  const std::string pdf = bench.workFile("PDF.pdf");      // 8907: bigger, not even begun
  const std::string gif = bench.workFile("GIF.gif");      // 2321: smaller, tried
  thread.queueSave(canon, bench.dest + "/Canon.jpg");
  thread.queueSave(pdf, bench.dest + "/PDF.pdf");
  thread.queueSave(gif, bench.dest + "/GIF.gif");
  ASSERT_TRUE(thread.start());
  auto events = collect(thread, 3);
  ASSERT_EQ(events.size(), 6u);
  for (const std::size_t failed : {1, 3, 5}) {
    ASSERT_EQ(events[failed]->type(), SaveThreadEvent::failed);
    EXPECT_EQ(static_cast<VXApp::SaveThreadEventFileSaveFailed&>(*events[failed]).result(),
              ErrorCodes::resOutOfSpace);
  }
  EXPECT_EQ(ops.allocateCalls, 2) << "the bigger file was begun all the same";
  EXPECT_FALSE(thread.isSavingPaused()) << "a full destination stops nothing";
  EXPECT_TRUE(fs::is_empty(bench.dest)) << "a partial copy was left behind";
  expectSample(canon, "Canon.jpg");
  expectSample(pdf, "PDF.pdf");

  // Room again (the user freed some): every size is tried.
  ops.allocateError = 0;
  thread.forgetRoom();
  thread.queueSave(pdf, bench.dest + "/PDF.pdf");
  events = collect(thread, 1);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1]->type(), SaveThreadEvent::completed);
  expectSample(bench.dest + "/PDF.pdf", "PDF.pdf");

  ops.readError = EIO;
  const std::string third = bench.workFile("BMP.bmp");
  thread.queueSave(third, bench.dest + "/BMP.bmp");
  events = collect(thread, 1);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(static_cast<VXApp::SaveThreadEventFileSaveFailed&>(*events[1]).result(), ErrorCodes::resIOError);
  EXPECT_FALSE(thread.isSavingPaused());
  expectSample(third, "BMP.bmp");
}

TEST(SaveThread, StoppingInTheMiddleLosesNoFile) {
  SaveBench bench;
  InjectedOperations ops;
  ops.renameError = EXDEV;
  const std::vector<std::string> samples = {"Canon.jpg", "PDF.pdf", "GIF.gif", "BMP.bmp"};
  {
    SaveThread thread(false, &ops);
    for (const auto& sample : samples) thread.queueSave(bench.workFile(sample), bench.dest + "/" + sample);
    ASSERT_TRUE(thread.start());
    // Destroyed as soon as the first job began; unread events go with it.
    for (;;) {
      const auto [taken, event] = thread.events().pop(20);
      delete event;
      if (taken) break;
    }
  }
  // Each file is whole in exactly one place; nothing partial anywhere.
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample);
    const bool saved = exists(bench.dest + "/" + sample);
    EXPECT_NE(saved, exists(bench.work + "/" + sample));
    expectSample(saved ? bench.dest + "/" + sample : bench.work + "/" + sample, sample);
  }
}

}  // namespace

}  // namespace SaveThreadTestFile
