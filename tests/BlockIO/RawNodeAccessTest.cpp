#include "BlockIO/BlockReader.h"
#include "BlockIO/Device.h"
#include "BlockIO/RawNodeAccess.h"

#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace RawNodeAccessTestFile {

namespace {

using ErrorCodes::EResult;

// A disk or volume as far as the shared raw-node behaviour sees it.
class NodeDevice : public Devices::Device {
 public:
  NodeDevice(std::string node, std::uint64_t blockCount) : FNode(std::move(node)), FBlockCount(blockCount) {}

  Devices::DeviceManager* manager() const override { return nullptr; }
  Devices::EDeviceClass deviceClass() const override { return Devices::dcLogical; }
  const char* identifier() const override { return "IOService:/node"; }
  const char* uniquePath() const override { return FNode.c_str(); }
  const char* propertyIdentifier() const override { return "IOService:/node"; }
  bool readAccess() const override { return FReadAccess; }
  bool writeAccess() const override { return FWriteAccess; }
  bool readOnly() const override { return false; }
  bool ready() const override { return FReady; }
  std::uint32_t blockSize() const override { return 512; }
  std::uint64_t blockCount() const override { return FBlockCount; }
  std::uint32_t optimalBlockCount() const override { return 0; }
  void refresh() override { Devices::RawNodeAccess::refresh(*this, FReadAccess, FWriteAccess); }
  EResult createBlockReader(Utils::BlockReader*& reader) override {
    return Devices::RawNodeAccess::createBlockReader(*this, FReadAccess, reader);
  }
  EResult createBlockWriter(Utils::BlockWriter*&) override { return ErrorCodes::resNotSupported; }
  bool supportsAccessProbe() const override { return true; }
  bool isFileOnDevice(const char*) const override { return false; }

  std::string FNode;
  std::uint64_t FBlockCount;
  bool FReadAccess = false;
  bool FWriteAccess = false;
  bool FReady = true;
};

// Runs body as a user without privileges (root bypasses permission bits):
// directly when not root, else in a child that gave up root. Answers body's
// result, or -1.
int asUnprivileged(const std::function<int()>& body) {
  if (::geteuid() != 0) return body();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string makeNode(const TestKit::TempDir& dir, const std::string& name, std::size_t blocks, mode_t mode) {
  std::vector<std::uint8_t> bytes(blocks * 512);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 512);
  const std::string path = dir.writeFile(name, bytes);
  ::chmod(dir.path().c_str(), 0755);  // let the unprivileged child reach it
  ::chmod(path.c_str(), mode);
  return path;
}

TEST(RawNodeAccessTest, ProbeFlagsFollowWhatMayBeOpened) {
  TestKit::TempDir dir;
  struct Case {
    const char* FName;
    std::string FNode;
    bool FRead;
    bool FWrite;
  };
  const Case cases[] = {
      {"ReadWrite", makeNode(dir, "rw", 1, 0666), true, true},
      {"ReadOnly", makeNode(dir, "ro", 1, 0444), true, false},
      {"NoAccess", makeNode(dir, "none", 1, 0000), false, false},
      // A vanished node still counts as readable and writable.
      {"Missing", dir.file("gone"), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    const int flags = asUnprivileged([&] {
      NodeDevice device(c.FNode, 1);
      device.refresh();
      return (device.FReadAccess ? 1 : 0) | (device.FWriteAccess ? 2 : 0);
    });
    EXPECT_EQ(flags, (c.FRead ? 1 : 0) | (c.FWrite ? 2 : 0));
  }
}

TEST(RawNodeAccessTest, ProbeLogsEachCheckWithTheDeviceAsInstance) {
  TestKit::TempDir dir;
  const std::string node = makeNode(dir, "sdz", 1, 0644);
  NodeDevice device(node, 1);
  TestKit::LogCapture log;
  device.refresh();
  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("NodeDevice: DeviceClass=dcLogical Identifier=IOService:/node UniquePath=" + node),
            std::string::npos)
      << messages[0];
  EXPECT_NE(messages[0].find("]: open(" + node + ", O_RDONLY): ok"), std::string::npos) << messages[0];
  EXPECT_NE(messages[1].find("]: access(" + node + ", W_OK): ok"), std::string::npos) << messages[1];
  EXPECT_NE(log.lines()[0].find("[refresh]"), std::string::npos);

  log.clear();
  NodeDevice missing(dir.file("gone"), 1);
  missing.refresh();
  EXPECT_NE(log.messages().at(0).find("]: open(" + dir.file("gone") + ", O_RDONLY): 2 No such file or directory"),
            std::string::npos);
}

TEST(RawNodeAccessTest, ReaderAnswersByFlagsAndOpenResult) {
  TestKit::TempDir dir;
  const std::string node = makeNode(dir, "sdz", 4, 0644);
  Utils::BlockReader* const untouched = reinterpret_cast<Utils::BlockReader*>(0x1);

  NodeDevice noAccess(node, 4);
  noAccess.FReadAccess = false;
  Utils::BlockReader* reader = untouched;
  EXPECT_EQ(noAccess.createBlockReader(reader), ErrorCodes::resAccessDenied);
  EXPECT_EQ(reader, untouched);

  NodeDevice notReady(node, 4);
  notReady.FReadAccess = true;
  notReady.FReady = false;
  EXPECT_EQ(notReady.createBlockReader(reader), ErrorCodes::resNotReady);
  EXPECT_EQ(reader, untouched);

  NodeDevice missing(dir.file("gone"), 4);
  missing.FReadAccess = true;
  EXPECT_EQ(missing.createBlockReader(reader), ErrorCodes::resNotFound);
  EXPECT_TRUE(missing.FReadAccess);
  EXPECT_EQ(reader, untouched);

  NodeDevice good(node, 4);
  good.FReadAccess = true;
  ASSERT_EQ(good.createBlockReader(reader), ErrorCodes::resOK);
  std::unique_ptr<Utils::BlockReader> owned(reader);
  EXPECT_EQ(owned->blockCount(), 4u);
  EXPECT_EQ(owned->blockSize(), 512u);
  std::vector<std::uint8_t> block(512);
  ASSERT_EQ(owned->read(3, 1, block.data()), ErrorCodes::resOK);
  EXPECT_EQ(block[0], static_cast<std::uint8_t>(3 * 512 * 7 + 3));
}

TEST(RawNodeAccessTest, DeniedOpenClearsReadAccessSoTheNextCallIsRefusedEarly) {
  TestKit::TempDir dir;
  const std::string node = makeNode(dir, "sdz", 1, 0000);
  const int results = asUnprivileged([&] {
    NodeDevice device(node, 1);
    device.FReadAccess = true;
    Utils::BlockReader* reader = nullptr;
    // EACCES maps to resUnhandledOSError now, and refuses early from then on.
    if (device.createBlockReader(reader) != ErrorCodes::resUnhandledOSError) return 1;
    if (device.FReadAccess) return 2;
    if (device.createBlockReader(reader) != ErrorCodes::resAccessDenied) return 3;
    return 0;
  });
  EXPECT_EQ(results, 0);
}

TEST(RawNodeAccessTest, NodeIsNeverOpenedForWriting) {
  // Closing a descriptor opened for writing is what makes udev re-probe a disk
  // (IN_CLOSE_WRITE); the probe and a whole read must not cause one.
  TestKit::TempDir dir;
  const std::string node = makeNode(dir, "sdz", 8, 0666);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, node.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MODIFY), 0);
  {
    NodeDevice device(node, 8);
    device.refresh();
    ASSERT_TRUE(device.FWriteAccess);
    Utils::BlockReader* reader = nullptr;
    ASSERT_EQ(device.createBlockReader(reader), ErrorCodes::resOK);
    std::vector<std::uint8_t> all(8 * 512);
    EXPECT_EQ(reader->read(0, 8, all.data()), ErrorCodes::resOK);
    delete reader;
  }
  alignas(inotify_event) char events[4096];
  const ssize_t got = ::read(watch, events, sizeof events);
  ::close(watch);
  ASSERT_GT(got, 0);
  int closedWithoutWriting = 0;
  for (ssize_t pos = 0; pos < got;) {
    const auto* e = reinterpret_cast<const inotify_event*>(events + pos);
    EXPECT_EQ(e->mask & (IN_CLOSE_WRITE | IN_MODIFY), 0u);
    if (e->mask & IN_CLOSE_NOWRITE) ++closedWithoutWriting;
    pos += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
  }
  EXPECT_GE(closedWithoutWriting, 1);  // identical queued events may merge
}

TEST(DeviceClassTest, TextFormNamesKnownValuesAndNumbersOthers) {
  const std::pair<int, const char*> cases[] = {
      {0, "dcUnknown"}, {1, "dcPhysical"}, {2, "dcLogical"}, {3, "dcVirtual"}, {4, "(EDeviceClass)4"}, {-1, "(EDeviceClass)-1"},
  };
  for (const auto& [value, text] : cases) {
    std::ostringstream out;
    out << static_cast<Devices::EDeviceClass>(value);
    EXPECT_EQ(out.str(), text);
  }
}

}  // namespace

}  // namespace RawNodeAccessTestFile
