#include "VXApp/BackupThread.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BlockIO/BadSectorFile.h"
#include "Foundation/FileOwner.h"

#include "Engine/Device.h"
#include "TestKit/FakeBlockReader.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"
#include "TestKit/WithoutRights.h"
#include "Recovery/Support/DeviceKit.h"

namespace BackupThreadTestFile {

namespace {

using ErrorCodes::EResult;
using TestKit::FakeBlockReader;

std::string sha256(const std::string& path) {
  std::string output;
  if (TestKit::runToolWithIO({"sha256sum", path}, "", output) != 0) return "sha256sum failed on " + path;
  return output.substr(0, 64);
}

std::uint64_t fileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : ~std::uint64_t{0};
}

// Descriptors of this process that name the path.
int openDescriptorsOf(const std::string& path) {
  int count = 0;
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  while (const dirent* entry = ::readdir(fds)) {
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target, static_cast<std::size_t>(length)) == path) ++count;
  }
  ::closedir(fds);
  return count;
}

std::string textOf(const std::string& path) {
  const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

constexpr const char* kListHeader =
    "# Sectors the copy could not read (zeros in the image): first and count, in 512-byte sectors\n";

// The lines that name the image a list belongs to: its size and the sum of
// its first and last MiB (by sha256sum, over the two pieces in a file).
std::string namingLines(const TestKit::TempDir& dir, const std::string& image) {
  const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(image);
  const std::size_t piece = std::min<std::size_t>(bytes.size(), 1 << 20);
  std::vector<std::uint8_t> ends(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(piece));
  ends.insert(ends.end(), bytes.end() - static_cast<std::ptrdiff_t>(piece), bytes.end());
  return "# VX5 bad-sector map 2\n# image size " + std::to_string(bytes.size()) +
         " bytes\n# image sha256 of first and last MiB " + sha256(dir.writeFile("ends.bin", ends)) + "\n";
}

EResult runToEnd(VXApp::BackupThread& thread) {
  EXPECT_TRUE(thread.start());
  thread.join();
  EXPECT_TRUE(thread.isFinished());
  return thread.result();
}

// A disk whose node is a FAT32 volume holding real photos and a movie.
class BackupOfDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FVolume.makeDirectory("DCIM"));
    ASSERT_TRUE(FVolume.addFiles("DCIM", {{"CANON.JPG", TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"))},
                                          {"NIKON.JPG", TestKit::readFileBytes(TestKit::samplePath("Nikon.jpg"))},
                                          {"CLIP.MOV", TestKit::readFileBytes(TestKit::samplePath("QuickTime.mov"))}}));
    EngineTest::FakeDeviceSetup setup;
    setup.FIdentifier = FVolume.path();  // also the node the backup opens
    setup.FBytes = std::make_shared<std::vector<std::uint8_t>>(fileSize(FVolume.path()));
    FNode = std::make_unique<EngineTest::FakePhysicalDevice>(setup);
    FDevice = std::make_unique<VX::Device>(nullptr, nullptr, FNode.get(), nullptr);
  }

  TestKit::FatImage FVolume;
  TestKit::TempDir FTarget;
  std::unique_ptr<EngineTest::FakePhysicalDevice> FNode;
  std::unique_ptr<VX::Device> FDevice;
};

TEST_F(BackupOfDiskTest, TheImageEqualsTheDiskAndTheDiskStaysUntouched) {
  ::chmod(FVolume.path().c_str(), 0400);  // as a disk node the user may only read
  const std::string before = sha256(FVolume.path());
  struct stat sourceBefore {};
  ASSERT_EQ(::stat(FVolume.path().c_str(), &sourceBefore), 0);
  const std::string image = FTarget.file("Backup.IMG");
  // Root ignores the mode above; a descriptor opened for writing shows when
  // it is closed (and makes udev re-probe a real disk).
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, FVolume.path().c_str(), IN_CLOSE_WRITE | IN_MODIFY), 0);

  VXApp::BackupThread thread(FDevice.get(), image);
  EXPECT_EQ(thread.result(), ErrorCodes::resOK) << "nothing started yet";
  ASSERT_EQ(runToEnd(thread), ErrorCodes::resOK);
  char events[1024];
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "the disk was opened for writing or changed";
  ::close(watch);

  EXPECT_EQ(thread.percent(), 100);
  EXPECT_EQ(fileSize(image), FDevice->blockCount() * FDevice->blockSize());
  EXPECT_EQ(sha256(image), before);
  EXPECT_EQ(sha256(FVolume.path()), before);
  struct stat sourceAfter {};
  ASSERT_EQ(::stat(FVolume.path().c_str(), &sourceAfter), 0);
  EXPECT_EQ(sourceAfter.st_mtim.tv_sec, sourceBefore.st_mtim.tv_sec);
  EXPECT_EQ(sourceAfter.st_mtim.tv_nsec, sourceBefore.st_mtim.tv_nsec);
  // The image is the user's file: its mode is what their umask leaves.
  struct stat imageStatus {};
  ASSERT_EQ(::stat(image.c_str(), &imageStatus), 0);
  EXPECT_EQ(imageStatus.st_mode & 0777, Files::newFileMode(Files::processUmask()));
  EXPECT_EQ(openDescriptorsOf(FVolume.path()), 0);
}

TEST_F(BackupOfDiskTest, ATargetInAMissingFolderFailsAndReleasesTheDisk) {
  const std::string image = FTarget.file("missing/Backup.IMG");
  VXApp::BackupThread thread(FDevice.get(), image);
  EXPECT_EQ(runToEnd(thread), ErrorCodes::resNotFound);
  EXPECT_EQ(openDescriptorsOf(FVolume.path()), 0);
  EXPECT_EQ(fileSize(image), ~std::uint64_t{0});
}

TEST(BackupThreadTest, ADiskWhoseNodeIsGoneFailsWithTheMappedError) {
  TestKit::TempDir dir;
  EngineTest::FakeDeviceSetup setup;
  setup.FIdentifier = dir.file("sdz");
  setup.FBytes = std::make_shared<std::vector<std::uint8_t>>(4096);
  EngineTest::FakePhysicalDevice node(setup);
  VX::Device device(nullptr, nullptr, &node, nullptr);
  VXApp::BackupThread thread(&device, dir.file("Backup.IMG"));
  EXPECT_EQ(runToEnd(thread), ErrorCodes::resNotFound);
  EXPECT_EQ(fileSize(dir.file("Backup.IMG")), ~std::uint64_t{0}) << "no image without a source";
}

// A card reader's node as udev leaves it (root's, mode 0600): an ordinary
// user's backup fails as access denied, which the wizard words as the need
// for administrator rights, and no image is left.
TEST(BackupThreadTest, ANodeOnlyRootMayReadFailsAsAccessDenied) {
  TestKit::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);  // the target folder is the user's to write
  dir.writeFile("sdb", std::vector<std::uint8_t>(4096));
  ASSERT_EQ(::chmod(dir.file("sdb").c_str(), 0600), 0);
  EngineTest::FakeDeviceSetup setup;
  setup.FIdentifier = dir.file("sdb");
  setup.FBytes = std::make_shared<std::vector<std::uint8_t>>(4096);
  EngineTest::FakePhysicalDevice node(setup);
  VX::Device device(nullptr, nullptr, &node, nullptr);
  const std::string faults = TestKit::runWithoutRights([&] {
    VXApp::BackupThread thread(&device, dir.file("Backup.IMG"));
    if (!thread.start()) return std::string("not started");
    thread.join();
    std::string out;
    if (thread.result() != ErrorCodes::resAccessDenied)
      out += "result " + std::to_string(static_cast<int>(thread.result())) + "; ";
    if (fileSize(dir.file("Backup.IMG")) != ~std::uint64_t{0}) out += "an image was left; ";
    return out;
  });
  EXPECT_EQ(faults, "");
}

// The device is read in 32 KiB pieces (as a scan reads it, so that a bad
// sector costs itself only); the image is written and the percentage
// published once per run of 1024 blocks.
TEST(BackupThreadTest, CopiesInRunsOf1024BlocksAndPublishesEachNewPercentage) {
  struct Case {
    const char* FName;
    std::uint64_t FBlocks;
    std::vector<int> FPercents;  // published by each run, then at the end
  };
  const Case cases[] = {
      {"Empty", 0, {100}},
      {"OneShortRun", 300, {0, 100}},
      {"ExactRun", 1024, {0, 100}},
      {"ThreeRuns", 2500, {0, 40, 81, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    TestKit::TempDir dir;
    FakeBlockReader reader(512, c.FBlocks);
    reader.closeGate();
    const std::string image = dir.file("Backup.IMG");
    VXApp::BackupThread thread(reader, image);
    ASSERT_TRUE(thread.start());
    // Pieces of 64 blocks, in order, none across a run's end.
    std::vector<FakeBlockReader::Read> expected;
    std::vector<int> percents;
    for (std::uint64_t run = 0; run < c.FBlocks; run += 1024)
      for (std::uint64_t at = run; at < std::min(run + 1024, c.FBlocks); at += 64)
        expected.push_back({at, static_cast<std::uint32_t>(std::min<std::uint64_t>(64, std::min(run + 1024, c.FBlocks) - at)), {}});
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_TRUE(reader.waitForWaiting(1));
      if (expected[i].FFirstBlock % 1024 == 0) percents.push_back(thread.percent());
      reader.permit(1);
      ASSERT_TRUE(reader.waitForReads(i + 1));
    }
    thread.join();
    percents.push_back(thread.percent());
    EXPECT_EQ(thread.result(), ErrorCodes::resOK);
    EXPECT_EQ(percents, c.FPercents);
    EXPECT_EQ(reader.reads(), expected);
    ASSERT_EQ(fileSize(image), c.FBlocks * 512);
    const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(image);
    bool same = true;
    for (std::size_t i = 0; i < bytes.size() && same; ++i) same = bytes[i] == FakeBlockReader::byteAt(i);
    EXPECT_TRUE(same);
    EXPECT_EQ(textOf(image + ".badsectors"), namingLines(dir, image) + kListHeader);
  }
}

TEST(BackupThreadTest, ACancelStopsBeforeTheNextReadAndKeepsThePartialFile) {
  TestKit::TempDir dir;
  FakeBlockReader reader(512, 5000);
  reader.closeGate();
  const std::string image = dir.file("Backup.IMG");
  VXApp::BackupThread thread(reader, image);
  ASSERT_TRUE(thread.start());
  reader.permit(16);
  ASSERT_TRUE(reader.waitForReads(16));
  ASSERT_TRUE(reader.waitForWaiting(1));  // the first run is written
  EXPECT_EQ(thread.result(), ErrorCodes::resBusy);
  thread.terminate();
  reader.permit(1);
  thread.join();
  EXPECT_EQ(thread.result(), ErrorCodes::resCancelled);
  EXPECT_EQ(reader.reads().size(), 17u) << "the piece under way, then no more";
  EXPECT_EQ(fileSize(image), 1024u * 512) << "the second run was begun, not written";
  EXPECT_EQ(fileSize(image + ".badsectors"), ~std::uint64_t{0}) << "no list for an incomplete copy";
}

// A dying card copied once: every sector it still reads is in the image, each
// bad one is zeros there, read at most twice, and listed beside the image.
TEST(BackupThreadTest, BadSectorsAreZerosInTheImageAndListedBesideIt) {
  struct Case {
    const char* FName;
    std::uint32_t FSectorSize;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> FBad;  // device sectors: first, count
    std::string FList;  // in 512-byte sectors
  };
  const Case cases[] = {
      {"SingleSectors", 512, {{10, 1}, {1500, 1}, {5999, 1}}, "10 1\n1500 1\n5999 1\n"},
      {"OneMiB", 512, {{2100, 2048}}, "2100 2048\n"},
      {"FourKiBSectors", 4096, {{300, 1}, {500, 2}}, "2400 8\n4000 16\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    TestKit::TempDir dir;
    const std::uint64_t blocks = 6000;
    FakeBlockReader reader(c.FSectorSize, blocks);
    std::uint64_t badCount = 0;
    for (const auto& [first, count] : c.FBad) {
      reader.failBlocks(first, first + count, ErrorCodes::resIOError);
      badCount += count;
    }
    const std::string image = dir.file("Backup.IMG");
    // A list of an earlier copy to this name goes.
    dir.writeFile("Backup.IMG.badsectors", std::vector<std::uint8_t>{'1', ' ', '1', '\n'});
    VXApp::BackupThread thread(reader, image);
    ASSERT_EQ(runToEnd(thread), ErrorCodes::resOK);
    EXPECT_EQ(thread.unreadableSectors(), badCount);
    EXPECT_LE(reader.ledger().mostReadsOfAFaultyBlock(), 2u);
    const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(image);
    ASSERT_EQ(bytes.size(), blocks * c.FSectorSize);
    std::uint64_t wrong = 0;
    for (std::uint64_t sector = 0; sector < blocks; ++sector) {
      const bool bad = std::any_of(c.FBad.begin(), c.FBad.end(),
                                   [&](const auto& r) { return sector >= r.first && sector < r.first + r.second; });
      for (std::uint64_t i = sector * c.FSectorSize; i < (sector + 1) * c.FSectorSize; ++i)
        if (bytes[i] != (bad ? 0 : FakeBlockReader::byteAt(i))) {
          ++wrong;
          break;
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(textOf(image + ".badsectors"), namingLines(dir, image) + kListHeader + c.FList);
    // Its own image takes it: a scan of the copy knows these sectors.
    Utils::BadSectorMap map;
    const Utils::BadSectorMapVerdict verdict =
        Utils::readBadSectorFile(image + ".badsectors", image, 0, c.FSectorSize, blocks, map);
    EXPECT_EQ(verdict.use, Utils::EBadSectorMapUse::used) << verdict.detail;
    std::vector<Utils::BadSectorMap::Range> expected;
    for (const auto& [first, count] : c.FBad) expected.push_back({first, count});
    EXPECT_EQ(map.ranges(), expected);
    struct stat info {};
    ASSERT_EQ(::stat((image + ".badsectors").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, Files::newFileMode(Files::processUmask()));
  }
}

TEST(BackupThreadTest, ADeviceThatStopsAnsweringEndsTheCopy) {
  TestKit::TempDir dir;
  FakeBlockReader reader(512, 2500);
  reader.failBlocks(1500, 2500, ErrorCodes::resNotReady);
  const std::string image = dir.file("Backup.IMG");
  VXApp::BackupThread thread(reader, image);
  EXPECT_EQ(runToEnd(thread), ErrorCodes::resNotReady);
  EXPECT_EQ(reader.ledger().failedReads(), 1u) << "no read after the failing one";
  EXPECT_EQ(fileSize(image), 1024u * 512) << "nothing written after the failure";
  EXPECT_EQ(thread.percent(), 40);
  EXPECT_EQ(fileSize(image + ".badsectors"), ~std::uint64_t{0});
}

TEST(BackupThreadTest, ATailThatCannotBeWrittenOnCloseIsAFailure) {
  // Three blocks stay in the stream's buffer until the file is closed; a file
  // size limit below them makes only that last write fail.
  TestKit::TempDir dir;
  const std::string image = dir.file("Backup.IMG");
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    FakeBlockReader reader(512, 3);
    VXApp::BackupThread thread(reader, image);
    // A thread that never ran never met the limit: answer resOK, which fails the check below.
    if (!thread.start()) ::_exit(static_cast<int>(ErrorCodes::resOK));
    thread.join();
    ::_exit(static_cast<int>(thread.result()));
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), static_cast<int>(ErrorCodes::resOK));
  EXPECT_LT(fileSize(image), 3u * 512);
}

// A file of the user's that the image replaces (the save dialog asked) is
// overwritten in place and keeps the mode the user gave it.
TEST(BackupThreadTest, AnExistingFileOfTheUsersIsOverwrittenInPlaceKeepingItsMode) {
  for (const unsigned mode : {0644u, 0666u, 0755u, 02640u, 0600u}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    TestKit::TempDir dir;
    const std::string image = dir.writeFile("Backup.IMG", std::vector<std::uint8_t>(20000, 0xEE));
    ASSERT_EQ(::chmod(image.c_str(), mode), 0);
    struct stat before {};
    ASSERT_EQ(::stat(image.c_str(), &before), 0);
    FakeBlockReader reader(512, 4);
    VXApp::BackupThread thread(reader, image);
    ASSERT_EQ(runToEnd(thread), ErrorCodes::resOK);
    struct stat after {};
    ASSERT_EQ(::stat(image.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(after.st_ino, before.st_ino) << "overwritten in place";
    const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(image);
    ASSERT_EQ(bytes.size(), 4u * 512) << "the old longer contents are cut";
    bool same = true;
    for (std::size_t i = 0; i < bytes.size() && same; ++i) same = bytes[i] == FakeBlockReader::byteAt(i);
    EXPECT_TRUE(same);
  }
}

// Under rights gained through the restart the image and its list go to the
// user who asked for them, each through the descriptor of the file just
// made; with real rights (root) the files really are the user's.
TEST(BackupThreadTest, TheImageAndItsListAreGivenToTheOwner) {
  TestKit::TempDir dir;
  const std::string image = dir.file("Backup.IMG");
  std::vector<std::pair<ino_t, uid_t>> given;
  const Files::FileOwner owner(4321, 4322, [&](int fd, uid_t uid, gid_t gid) {
    struct stat info {};
    EXPECT_EQ(::fstat(fd, &info), 0);
    EXPECT_EQ(gid, 4322u);
    given.emplace_back(info.st_ino, uid);
    return 0;
  });
  FakeBlockReader reader(512, 8);
  VXApp::BackupThread thread(reader, image, owner);
  ASSERT_EQ(runToEnd(thread), ErrorCodes::resOK);
  struct stat imageInfo {};
  struct stat listInfo {};
  ASSERT_EQ(::stat(image.c_str(), &imageInfo), 0);
  ASSERT_EQ(::stat((image + ".badsectors").c_str(), &listInfo), 0);
  EXPECT_EQ(given, (std::vector<std::pair<ino_t, uid_t>>{{imageInfo.st_ino, 4321}, {listInfo.st_ino, 4321}}));

  if (::geteuid() != 0) GTEST_SKIP() << "only root gives files away";
  const std::string second = dir.file("Second.IMG");
  FakeBlockReader again(512, 8);
  VXApp::BackupThread real(again, second, Files::FileOwner(65534, 65534));
  ASSERT_EQ(runToEnd(real), ErrorCodes::resOK);
  for (const std::string& path : {second, second + ".badsectors"}) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u) << path;
    EXPECT_EQ(info.st_gid, 65534u) << path;
  }
  // The user's own file at the name is theirs to replace: taken, and stays theirs.
  FakeBlockReader third(512, 8);
  VXApp::BackupThread replace(third, second, Files::FileOwner(65534, 65534));
  EXPECT_EQ(runToEnd(replace), ErrorCodes::resOK);
}

// Whatever else has the name is left exactly as it was, its mode included.
TEST(BackupThreadTest, AnExistingTargetOfAnotherKindIsRefusedUntouched) {
  struct Case {
    const char* name;
    bool (*prepare)(const std::string& path, const std::string& victim);
  } const cases[] = {
      {"link to a file", [](const std::string& path,
                            const std::string& victim) { return ::symlink(victim.c_str(), path.c_str()) == 0; }},
      {"named pipe", [](const std::string& path, const std::string&) { return ::mkfifo(path.c_str(), 0644) == 0; }},
      {"folder", [](const std::string& path, const std::string&) { return ::mkdir(path.c_str(), 0755) == 0; }},
      {"another user's file",
       [](const std::string& path, const std::string&) {
         // Only root can give a file away; others skip this row.
         if (::geteuid() != 0) return false;
         std::ofstream(path, std::ios::binary) << "theirs";
         return ::chmod(path.c_str(), 0644) == 0 && ::chown(path.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestKit::TempDir dir;
    const std::string victim = dir.writeFile("keep.bin", {1, 2, 3});
    ASSERT_EQ(::chmod(victim.c_str(), 0644), 0);
    const std::string target = dir.file("Backup.IMG");
    if (!c.prepare(target, victim)) continue;
    struct stat before {};
    ASSERT_EQ(::lstat(target.c_str(), &before), 0);
    FakeBlockReader reader(512, 16);
    VXApp::BackupThread thread(reader, target);
    EXPECT_NE(runToEnd(thread), ErrorCodes::resOK);
    struct stat after {};
    ASSERT_EQ(::lstat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_ino, before.st_ino);
    struct stat victimStatus {};
    ASSERT_EQ(::stat(victim.c_str(), &victimStatus), 0);
    EXPECT_EQ(victimStatus.st_mode & 07777, 0644u);
    EXPECT_EQ(TestKit::readFileBytes(victim), (std::vector<std::uint8_t>{1, 2, 3})) << "never written through a link";
  }
}

}  // namespace

}  // namespace BackupThreadTestFile
