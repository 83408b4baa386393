// The libburn backend under the disc-recording layer, with libburn's "stdio:"
// pseudo-drives standing in for recorders: the disc is written into a file,
// which xorriso then reads back.

#include "linux/discrec/LibBurnDiscRec.h"

#include "DiscRec/DiscRec.h"
#include "DiscRec/FileSystemOSX.h"
#include "TestKit/FakeSysfs.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"
#include "TestKit/PseudoDrive.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"
#include "TestKit/Wait.h"
#include "linux/discrec/BurnLibrary.h"
#include "linux/discrec/SysfsRecorders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace LibBurnDiscRecTestFile {

namespace {

namespace fs = std::filesystem;
using DiscRec::LibBurn::RecorderSpec;
using ErrorCodes::resOK;
using ErrorCodes::resUnhandledOSError;

// The ignored and caught standard signals (1 to 31; the C library keeps
// real-time ones for its threads): libburn must install no handlers.
std::string signalDispositions() {
  std::ifstream in("/proc/self/status");
  std::string line;
  std::string out;
  while (std::getline(in, line))
    if (line.starts_with("SigIgn:") || line.starts_with("SigCgt:"))
      out += line.substr(0, 7) + std::to_string(std::stoull(line.substr(8), nullptr, 16) & 0x7fffffffu) + "\n";
  return out;
}
const std::string gSignalsAtStart = signalDispositions();

using TestKit::ScopedLibBurn;
using TestKit::pseudoDrive;

struct StateLog : DiscRec::RecordingEventHandler {
  void recordingStateChanged(const DiscRec::RecordingState& state) override { states.push_back(state); }
  std::vector<DiscRec::RecordingState> states;
};

// Burns (source, disc path) pairs onto the first drive, as the burn thread does.
ErrorCodes::EResult burnFiles(const std::vector<std::pair<std::string, std::string>>& files, StateLog& log) {
  DiscRec::Manager manager;
  manager.refresh();
  DiscRec::Device* device = manager.device(0);
  DiscRec::FileSystem fileSystem;
  EXPECT_EQ(fileSystem.setDevice(*device), resOK);
  for (const auto& [source, discPath] : files) EXPECT_EQ(fileSystem.addFile(source, discPath), resOK) << discPath;
  DiscRec::Image* raw = nullptr;
  EXPECT_EQ(fileSystem.createImage(raw), resOK);
  std::unique_ptr<DiscRec::Image> image(raw);
  return device->record(*image, &log);
}

struct Medium {
  DiscRec::EMediaLoadState load;
  DiscRec::EMediaType type;
  std::int64_t freeBlocks;
};

Medium mediumOf(std::int32_t index = 0) {
  DiscRec::Manager manager;
  manager.refresh();
  DiscRec::Device* device = manager.device(index);
  return {device->getMediaLoadState(), device->getMediaType(), device->getMediaBlocksFree()};
}

bool statesInOrder(const std::vector<DiscRec::RecordingState>& states) {
  return std::is_sorted(states.begin(), states.end(), [](const auto& a, const auto& b) { return a.state < b.state; });
}

bool reserved(const DiscRec::DeviceRef& device) {
  const auto status = DiscRec::platform().deviceCopyStatus(device);
  const auto media = status ? status->find(DiscRec::Keys::mediaInfo) : nullptr;
  const auto flag = media ? media->find(DiscRec::Keys::mediaIsReserved) : nullptr;
  return flag && flag->booleanValue();
}

TEST(LibBurnDiscRec, BurnsTheTreeByteExactAsJoliet) {
  TestKit::TempDir dir;
  const std::string empty = dir.writeFile("empty.txt", {});
  const std::string iso = dir.file("disc.iso");
  ScopedLibBurn backend({pseudoDrive(iso, 4096)});
  const std::string longName(90, 'n');
  // disc path → source; the disc names as Joliet stores them are the same,
  // but for the backslash, a character Joliet does not allow.
  const std::vector<std::tuple<std::string, std::string, std::string>> files = {
      {"Pictures/Canon.jpg", "Canon.jpg", "Pictures/Canon.jpg"},
      {"Pictures/Holiday 2019/Strand Café.bmp", "BMP.bmp", "Pictures/Holiday 2019/Strand Café.bmp"},
      {"Pictures/Holiday 2019/" + longName + ".gif", "GIF.gif", "Pictures/Holiday 2019/" + longName + ".gif"},
      {"Video/Flash.flv", "Flash.flv", "Video/Flash.flv"},
      {"Video/Nested/Deeper/DV.dv", "DV.dv", "Video/Nested/Deeper/DV.dv"},
      {"Audio/Früh\\stück.aif", "AIFF.aif", "Audio/Früh_stück.aif"},
      {"Audio/MP3.mp3", "MP3.mp3", "Audio/MP3.mp3"},
      {"Documents/empty.txt", "", "Documents/empty.txt"},
  };
  std::vector<std::pair<std::string, std::string>> toBurn;
  for (const auto& [discPath, sample, onDisc] : files)
    toBurn.emplace_back(sample.empty() ? empty : TestKit::samplePath(sample), discPath);
  ASSERT_EQ(mediumOf().load, DiscRec::LoadedBlank);

  StateLog log;
  ASSERT_EQ(burnFiles(toBurn, log), resOK);

  ASSERT_FALSE(log.states.empty());
  EXPECT_EQ(log.states.front().state, DiscRec::Validating);
  EXPECT_EQ(log.states.back().state, DiscRec::Completed);
  EXPECT_TRUE(statesInOrder(log.states));
  EXPECT_TRUE(std::any_of(log.states.begin(), log.states.end(),
                          [](const auto& s) { return s.state == DiscRec::Writing && s.progress == 1.0f; }));

  const auto extracted = TestKit::jolietFiles(iso, dir);
  std::map<std::string, std::vector<std::uint8_t>> expected;
  for (const auto& [discPath, sample, onDisc] : files)
    expected[onDisc] = sample.empty() ? std::vector<std::uint8_t>{} : TestKit::readFileBytes(TestKit::samplePath(sample));
  EXPECT_EQ(extracted.size(), expected.size());
  for (const auto& [name, bytes] : expected) {
    auto it = extracted.find(name);
    ASSERT_NE(it, extracted.end()) << name << " is not on the disc";
    EXPECT_TRUE(it->second == bytes) << name << " differs";
  }
  std::string label;
  ASSERT_EQ(TestKit::runToolWithIO({"xorriso", "-indev", iso, "-pvd_info"}, "", label), 0);
  EXPECT_NE(label.find("Volume Id    : ROOT\n"), std::string::npos) << label;

  EXPECT_FALSE(reserved(DiscRec::platform().copyDeviceArray().at(0))) << "the burn kept the drive";
  // Written now: the medium is no longer offered as blank.
  const Medium after = mediumOf();
  EXPECT_EQ(after.load, DiscRec::LoadedNotBlank);
  EXPECT_EQ(after.freeBlocks, 0);
  EXPECT_EQ(signalDispositions(), gSignalsAtStart) << "libburn installed signal handlers";
}

TEST(LibBurnDiscRec, ReadsThePseudoMediumState) {
  TestKit::TempDir dir;
  dir.writeFile("empty.iso", {});
  dir.writeFile("written.iso", std::vector<std::uint8_t>(4096, 0x55));
  TestKit::LogCapture capture;
  ScopedLibBurn backend({pseudoDrive(dir.file("absent.iso"), 1000), pseudoDrive(dir.file("empty.iso"), 2000),
                         pseudoDrive(dir.file("written.iso"), 3000), pseudoDrive(dir.file("no-such-folder/x.iso"), 5)});
  struct Row {
    const char* name;
    Medium expected;
  } rows[] = {
      {"absent file: blank, the whole capacity", {DiscRec::LoadedBlank, DiscRec::DVDRAM, 1000}},
      {"empty file: blank", {DiscRec::LoadedBlank, DiscRec::DVDRAM, 2000}},
      {"written file: not blank, no room", {DiscRec::LoadedNotBlank, DiscRec::DVDRAM, 0}},
      {"unusable path: no medium", {DiscRec::NoMedia, DiscRec::Unsupported, 0}},
  };
  for (std::int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(rows[i].name);
    const Medium m = mediumOf(i);
    EXPECT_EQ(m.load, rows[i].expected.load);
    EXPECT_EQ(m.type, rows[i].expected.type);
    EXPECT_EQ(m.freeBlocks, rows[i].expected.freeBlocks);
  }
  // libburn's own complaint reaches the log at its severity.
  const auto lines = capture.messages();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("libburn SORRY") != std::string::npos && l.find("stdio-path") != std::string::npos;
  }));
  EXPECT_EQ(TestKit::readFileBytes(dir.file("written.iso")).size(), 4096u) << "the written file was touched";
}

TEST(LibBurnDiscRec, TrayAndReservationAreTheDriveGrab) {
  TestKit::TempDir dir;
  ScopedLibBurn backend(
      {pseudoDrive(dir.file("disc.iso"), 100), pseudoDrive(dir.file("no-such-folder/x.iso"), 100)});
  DiscRec::Manager manager;
  manager.refresh();
  EXPECT_EQ(manager.device(0)->openTray(), resOK);
  EXPECT_EQ(manager.device(0)->closeTray(), resOK);
  EXPECT_EQ(manager.device(1)->openTray(), ErrorCodes::resBusy) << "a drive that cannot be grabbed";
  EXPECT_EQ(manager.device(1)->closeTray(), ErrorCodes::resBusy);

  const auto device = DiscRec::platform().copyDeviceArray().at(0);
  EXPECT_FALSE(reserved(device));
  DiscRec::platform().deviceAcquireMediaReservation(device);
  EXPECT_TRUE(reserved(device));
  EXPECT_EQ(DiscRec::platform().deviceOpenTray(device), 0) << "ejecting gives the reservation up";
  EXPECT_FALSE(reserved(device));
  DiscRec::platform().deviceAcquireMediaReservation(device);
  DiscRec::platform().deviceReleaseMediaReservation(device);
  EXPECT_FALSE(reserved(device));
  EXPECT_FALSE(fs::exists(dir.file("disc.iso"))) << "nothing is written without a burn";
}

TEST(LibBurnDiscRec, FailedBurnsLeaveNoDisc) {
  enum ESource { Kept, DeletedBeforeBurn, MissingWhenAdded };
  struct Row {
    const char* name;
    ESource source;
    std::uint64_t capacityBlocks;
    bool expectStates;  // false: refused at the start, before any notification
  } rows[] = {
      {"source deleted before its bytes are read", DeletedBeforeBurn, 4096, true},
      {"source that cannot be measured", MissingWhenAdded, 4096, false},
      {"image larger than the capacity", Kept, 20, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestKit::TempDir dir;
    const std::string source = row.source == MissingWhenAdded
                                   ? dir.file("missing.jpg")
                                   : dir.writeFile("photo.jpg", TestKit::readFileBytes(TestKit::samplePath("Canon.jpg")));
    const std::string iso = dir.file("disc.iso");
    ScopedLibBurn backend({pseudoDrive(iso, row.capacityBlocks)});
    DiscRec::Manager manager;
    manager.refresh();
    DiscRec::Device* device = manager.device(0);
    DiscRec::FileSystem fileSystem;
    ASSERT_EQ(fileSystem.setDevice(*device), resOK);
    ASSERT_EQ(fileSystem.addFile(source, "Pictures/photo.jpg"), resOK);
    DiscRec::Image* raw = nullptr;
    EXPECT_EQ(fileSystem.createImage(raw), resOK);
    std::unique_ptr<DiscRec::Image> image(raw);
    if (row.source == DeletedBeforeBurn) fs::remove(source);
    StateLog log;
    EXPECT_EQ(device->record(*image, &log), resUnhandledOSError);
    if (row.expectStates) {
      ASSERT_FALSE(log.states.empty());
      EXPECT_EQ(log.states.back().state, DiscRec::Completed);
    } else {
      EXPECT_TRUE(log.states.empty()) << "a refused start reports nothing";
    }
    EXPECT_FALSE(fs::exists(iso)) << "a failed burn left its file";
    EXPECT_EQ(mediumOf().load, DiscRec::LoadedBlank);
  }
}

TEST(LibBurnDiscRec, NeverOverwritesAWrittenMedium) {
  TestKit::TempDir dir;
  const std::vector<std::uint8_t> old(2048, 0xAA);
  const std::string iso = dir.writeFile("disc.iso", old);
  const std::string source = dir.writeFile("a.txt", {'a'});
  ScopedLibBurn backend({pseudoDrive(iso, 4096)});
  DiscRec::Manager manager;
  manager.refresh();
  DiscRec::FileSystem fileSystem;
  ASSERT_EQ(fileSystem.addFile(source, "a.txt"), resOK);
  DiscRec::Image* raw = nullptr;
  EXPECT_EQ(fileSystem.createImage(raw), resOK);
  std::unique_ptr<DiscRec::Image> image(raw);
  EXPECT_EQ(manager.device(0)->record(*image, nullptr), resUnhandledOSError);
  EXPECT_TRUE(TestKit::readFileBytes(iso) == old);
}

TEST(LibBurnDiscRec, TrackLengthCoversAFileOfFiveGiBWithoutReadingIt) {
  TestKit::TempDir dir;
  const std::string big = dir.file("video.mov");
  { std::ofstream(big).flush(); }
  fs::resize_file(big, 5ull << 30);  // sparse: nothing is stored
  ScopedLibBurn backend({pseudoDrive(dir.file("disc.iso"), 4000000)});
  DiscRec::FileSystem fileSystem;
  ASSERT_EQ(fileSystem.addFile(big, "Video/video.mov"), resOK);
  DiscRec::Image* raw = nullptr;
  EXPECT_EQ(fileSystem.createImage(raw), resOK);
  std::unique_ptr<DiscRec::Image> image(raw);
  EXPECT_GE(image->length(), 2621440u);
  EXPECT_LT(image->length(), 2621440u + 100u);
}

// A producer of `size` zero bytes that stalls its first read until released.
struct SlowZeros {
  std::uint64_t size = 0;
  std::atomic<bool> released{false};
  std::atomic<int> reads{0};
  static std::int32_t produce(void* context, const DiscRec::FileRef&, std::uint32_t message, void* parameters) {
    auto& self = *static_cast<SlowZeros*>(context);
    if (message == DiscRec::FileMessages::forkSize) {
      static_cast<DiscRec::ForkSizeInfo*>(parameters)->size = self.size;
    } else if (message == DiscRec::FileMessages::produceData) {
      // Never released: fail the read instead of holding the burn for ever.
      if (!TestKit::waitUntil([&] { return self.released.load(); })) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a slow source
      auto& info = *static_cast<DiscRec::ProductionInfo*>(parameters);
      std::fill_n(static_cast<std::uint8_t*>(info.buffer), info.requestedCount, 0);
      info.actualCount = info.requestedCount;
      ++self.reads;
    }
    return 0;
  }
};

TEST(LibBurnDiscRec, AStopBeforeTheEndCancelsTheWrite) {
  TestKit::TempDir dir;
  const std::string iso = dir.file("disc.iso");
  DiscRec::LibBurnDiscRec backend({pseudoDrive(iso, 100000)});
  SlowZeros zeros;
  zeros.size = 64ull << 20;
  auto root = backend.folderCreateVirtual("ROOT");
  backend.folderAddChild(root, backend.fileCreateVirtual("zeros.bin", &SlowZeros::produce, &zeros));
  auto track = backend.filesystemTrackCreate(root);
  const auto device = backend.copyDeviceArray().at(0);
  auto burn = backend.burnCreate(device);
  ASSERT_EQ(backend.burnWriteLayout(burn, track), 0);
  std::vector<std::string> seen;
  const auto started = std::chrono::steady_clock::now();
  backend.burnWait(burn, [&](const DiscRec::ValueRef& info) {
    std::string state(info->find(DiscRec::Keys::statusState)->text().begin(),
                      info->find(DiscRec::Keys::statusState)->text().end());
    seen.push_back(state);
    zeros.released = true;
    return true;
  });
  EXPECT_EQ(seen, std::vector<std::string>{DiscRec::StatusStates::preparing});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_LT(static_cast<std::uint64_t>(zeros.reads) * 65536u, zeros.size) << "the write ran to its end";
  EXPECT_FALSE(fs::exists(iso)) << "a cancelled burn left its file";
  // The drive is free again.
  backend.deviceAcquireMediaReservation(device);
  const auto status = backend.deviceCopyStatus(device);
  EXPECT_TRUE(status->find(DiscRec::Keys::mediaInfo)->find(DiscRec::Keys::mediaIsReserved)->booleanValue());
  backend.deviceReleaseMediaReservation(device);
}

TEST(SysfsRecorders, ListsOpticalDrivesWithTheirIdentity) {
  TestKit::TempDir dir;
  TestKit::FakeSysfs sysfs(dir.file("sys"));
  TestKit::FakeSysfs::Disk sr0;
  sr0.name = "sr0";
  sr0.path = "/devices/pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0/block/sr0";
  sr0.devicePath = "/devices/pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0";
  sr0.major = 11;
  sr0.deviceAttributes = {{"vendor", "HL-DT-ST"}, {"model", "DVDRAM GH24NSD1 "}, {"rev", "LG00\n"}};
  TestKit::FakeSysfs::Disk sr1 = sr0;
  sr1.name = "sr1";
  sr1.path = "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sr1";
  sr1.devicePath = "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0";
  sr1.minor = 1;
  sr1.deviceAttributes = {{"vendor", "ASUS"}, {"rev", "1.00"}};
  TestKit::FakeSysfs::Disk sda;
  sda.name = "sda";
  sda.path = "/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda";
  sda.devicePath = "/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0";
  sda.sizeSectors = 1000;
  sda.deviceAttributes = {{"vendor", "ATA"}, {"model", "Disk"}, {"rev", "1"}};
  sysfs.addDisk(sda);
  sysfs.addDisk(sr1);
  sysfs.addDisk(sr0);

  const auto specs = DiscRec::LibBurn::readSysfsRecorders(sysfs.root());
  ASSERT_EQ(specs.size(), 2u);
  EXPECT_EQ(specs[0].address, "/dev/sr0");
  EXPECT_EQ(specs[1].address, "/dev/sr1");

  ScopedLibBurn backend(specs);
  DiscRec::Manager manager;
  manager.refresh();
  ASSERT_EQ(manager.getDeviceCount(), 2);
  DiscRec::Device* recorder = manager.device(0);
  EXPECT_TRUE(recorder->isRecorder());
  EXPECT_EQ(recorder->id(), sr0.path);
  EXPECT_EQ(recorder->vendorID(), "HL-DT-ST");
  EXPECT_EQ(recorder->productID(), "DVDRAM GH24NSD1");
  EXPECT_EQ(recorder->productRevision(), "LG00");
  EXPECT_FALSE(manager.device(1)->isRecorder()) << "a drive without a model is no recorder";
  EXPECT_EQ(manager.device(1)->id(), sr1.path);

  EXPECT_TRUE(DiscRec::LibBurn::readSysfsRecorders(dir.file("nothing-here")).empty());
}

}  // namespace

namespace {

// The default list is this machine's optical drives and nothing else; on a
// machine without one it is empty.
TEST(ThisMachine, OffersItsOpticalDrivesOnly) {
  std::size_t drives = 0;
  std::error_code ec;
  for (fs::directory_iterator it("/sys/class/block", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > 2 && name.starts_with("sr") && name.find_first_not_of("0123456789", 2) == std::string::npos)
      ++drives;
  }
  DiscRec::LibBurnDiscRec backend;
  EXPECT_EQ(backend.copyDeviceArray().size(), drives);
}

}  // namespace

}  // namespace LibBurnDiscRecTestFile
