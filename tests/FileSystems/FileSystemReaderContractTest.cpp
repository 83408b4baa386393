// The contract every file-system reader keeps, run against each one over a
// card the Debian tools made (mkfs.vfat and mtools for FAT16 and FAT32,
// mkfs.exfat and the test kit's driver for exFAT, mkntfs and the ntfs-3g
// driver for NTFS), laid into an MBR
// partition that sfdisk wrote: the volume system yields the volume, the
// detection table opens it with the format's reader, and the reader walks
// live and deleted entries with their names, folders, times and runs, and
// says what a deleted file's chain is worth.

#include "FileSystems/ExfatReader.h"
#include "FileSystems/FatReader.h"
#include "FileSystems/FileSystemDetection.h"
#include "FileSystems/FileSystemReader.h"
#include "FileSystems/LayoutAnalyzer.h"
#include "FileSystems/LayoutTestKit.h"
#include "FileSystems/Ntfs/NtfsReader.h"
#include "FileSystems/Volume/VolumeAnalyzer.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "TestKit/BorrowedDataView.h"
#include "TestKit/ExfatImage.h"
#include "TestKit/FatImage.h"
#include "TestKit/FatVolume.h"
#include "TestKit/Noise.h"
#include "TestKit/NtfsImage.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"
#include "VolumeSystems/VolumeSystemDetection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace FileSystems {

namespace FileSystemReaderContractTestFile {
namespace {

// 2024-06-15 13:45:20, stated without zone (TZ=UTC): what both formats store
// for the dated file.
constexpr std::uint64_t kPhotoTime = 1718459120;
constexpr std::uint64_t kPartitionStart = 2048;

struct Expected {
  std::vector<std::uint8_t> Data;
  bool Deleted = false;
  bool Directory = false;
};

// What every card holds, by path. CLIP.MOV is fragmented; "Gone Clip.mov"
// was fragmented and is deleted (the deleted chain); "Old Photo.jpg" was
// contiguous and is deleted.
struct Card {
  TestKit::TempDir Dir;
  std::vector<std::uint8_t> Volume;  // the volume's bytes, as the tools left them
  std::map<std::string, Expected> Files;
  std::uint32_t ClusterSize = 0;
};

std::vector<std::uint8_t> fileBytes(const std::string& path) { return LayoutTestKit::wholeFile(path); }

// The FAT card: mtools allocates from the lowest free cluster once FAT32's
// next-free hint is cleared, so a file larger than a hole is split.
std::unique_ptr<Card> makeFatCard(unsigned bits) {
  auto card = std::make_unique<Card>();
  TestKit::FatFormat format;
  format.FatBits = bits;
  format.SectorsPerCluster = bits == 32 ? 1 : 4;
  format.Kibibytes = bits == 32 ? 40000 : 16384;
  TestKit::FatImage image(format);
  const std::uint32_t c = format.SectorsPerCluster * 512;
  card->ClusterSize = c;
  std::uint64_t seed = 100;
  auto data = [&](std::size_t size) { return TestKit::noise(size, seed++); };
  auto fromStart = [&] {
    if (bits == 32) {
      EXPECT_TRUE(image.allocateFromStart());
    }
  };
  EXPECT_TRUE(image.setLabel("HOLIDAY"));
  auto photo = data(3 * c + 100);
  EXPECT_TRUE(image.addDated("PHOTO.JPG", photo, "2024-06-15 13:45:20"));
  card->Files["PHOTO.JPG"] = {photo};
  EXPECT_TRUE(image.makeDirectory("DCIM"));
  card->Files["DCIM"] = {{}, false, true};
  auto img = data(2 * c + 5);
  EXPECT_TRUE(image.addFiles("DCIM", {{"IMG1.JPG", img}}));
  card->Files["DCIM/IMG1.JPG"] = {img};
  // A hole of one cluster, then a file of three: the first cluster in the
  // hole, the rest after.
  for (const char* name : {"PAD1.BIN", "HOLE1.BIN", "PAD2.BIN"}) EXPECT_TRUE(image.add(name, data(c)));
  EXPECT_TRUE(image.remove("HOLE1.BIN"));
  fromStart();
  auto clip = data(3 * c - 10);
  EXPECT_TRUE(image.add("CLIP.MOV", clip));
  card->Files["CLIP.MOV"] = {clip};
  EXPECT_GT(image.clusterRuns("CLIP.MOV").size(), 1u) << "CLIP.MOV is not fragmented";
  for (const char* name : {"PAD3.BIN", "HOLE2.BIN", "PAD4.BIN"}) EXPECT_TRUE(image.add(name, data(c)));
  auto old = data(2 * c + 7);
  EXPECT_TRUE(image.add("Old Photo.jpg", old));
  EXPECT_TRUE(image.remove("HOLE2.BIN"));
  fromStart();
  // The clip's long name needs three slots: HOLE2's one stays, a deleted
  // entry whose cluster the clip took.
  auto gone = data(3 * c - 20);
  EXPECT_TRUE(image.add("Gone Clip.mov", gone));
  EXPECT_GT(image.clusterRuns("Gone Clip.mov").size(), 1u) << "the deleted clip is not fragmented";
  card->Files["?OLE2.BIN"] = {{}, true};
  // Deleted last, so that nothing is written over them.
  EXPECT_TRUE(image.remove("Gone Clip.mov"));
  card->Files["Gone Clip.mov"] = {gone, true};
  EXPECT_TRUE(image.remove("Old Photo.jpg"));
  card->Files["Old Photo.jpg"] = {old, true};
  for (const char* name : {"PAD1.BIN", "PAD2.BIN", "PAD3.BIN", "PAD4.BIN"}) card->Files[name] = {};  // any bytes
  card->Volume = image.bytes();
  return card;
}

std::unique_ptr<Card> makeExfatCard() {
  auto card = std::make_unique<Card>();
  const std::string path = card->Dir.file("exfat.img");
  {
    std::ofstream create(path, std::ios::binary | std::ios::trunc);
  }
  EXPECT_EQ(TestKit::runTool({"truncate", "-s", "16384K", path}), 0);
  EXPECT_EQ(TestKit::runTool({"mkfs.exfat", "-c", "4K", "-L", "HOLIDAY", path}), 0) << "mkfs.exfat (exfatprogs)";
  TestKit::ExfatImage image(path);
  EXPECT_TRUE(image.ok());
  if (!image.ok()) return card;
  using Entry = TestKit::ExfatImage::Entry;
  const std::uint32_t c = image.clusterSize();
  card->ClusterSize = c;
  const std::uint32_t root = image.rootCluster();
  std::uint64_t seed = 100;
  auto add = [&](std::uint32_t dir, const std::string& folder, const Entry& e, std::size_t size) {
    const std::vector<std::uint8_t> data = TestKit::noise(size, seed++);
    image.addFile(dir, e, data);
    card->Files[folder + e.Name] = {data};
  };
  Entry photo{"PHOTO.JPG"};
  photo.Timestamp = 44u << 25 | 6u << 21 | 15u << 16 | 13u << 11 | 45u << 5 | 10u;  // 2024-06-15 13:45:20
  add(root, "", photo, 3 * c + 100);
  const std::uint32_t dcim = image.makeDirectory(root, {"DCIM"});
  card->Files["DCIM"] = {{}, false, true};
  add(dcim, "DCIM/", {"IMG1.JPG"}, 2 * c + 5);
  Entry clip{"CLIP.MOV"};
  clip.Chained = clip.Fragmented = true;
  add(root, "", clip, 3 * c - 10);
  Entry gone{"Gone Clip.mov"};
  gone.Chained = gone.Fragmented = true;
  add(root, "", gone, 3 * c - 20);
  add(root, "", {"Old Photo.jpg"}, 2 * c + 7);
  // Deleted last, so that nothing is written over them.
  EXPECT_TRUE(image.remove(root, "Gone Clip.mov"));
  card->Files["Gone Clip.mov"].Deleted = true;
  EXPECT_TRUE(image.remove(root, "Old Photo.jpg"));
  card->Files["Old Photo.jpg"].Deleted = true;
  card->Volume = fileBytes(path);
  return card;
}

// The NTFS card, written through ntfs-3g: a file grown by appends while
// another file is written between them is fragmented. Empty (the test
// skips) where FUSE cannot mount.
std::unique_ptr<Card> makeNtfsCard() {
  auto card = std::make_unique<Card>();
  const std::string path = card->Dir.file("ntfs.img");
  EXPECT_TRUE(TestKit::makeNtfsImage(path, 16384, "HOLIDAY")) << "mkntfs (ntfs-3g)";
  const std::uint32_t c = 4096;
  card->ClusterSize = c;
  {
    TestKit::NtfsMount mount(path, card->Dir.file("mnt"));
    if (!mount.ok()) return card;
    std::uint64_t seed = 100;
    auto data = [&](std::size_t size) { return TestKit::noise(size, seed++); };
    auto add = [&](const std::string& name, std::vector<std::uint8_t> bytes) {
      EXPECT_TRUE(mount.write(name, bytes)) << name;
      card->Files[name] = {std::move(bytes)};
    };
    // Two pieces with another file written between them.
    auto addFragmented = [&](const std::string& name, const std::string& between, std::size_t size) {
      std::vector<std::uint8_t> bytes = data(size);
      EXPECT_TRUE(mount.write(name, {bytes.begin(), bytes.begin() + c}));
      add(between, data(c));
      EXPECT_TRUE(mount.write(name, {bytes.begin() + c, bytes.end()}, true));
      card->Files[name] = {std::move(bytes)};
    };
    add("PHOTO.JPG", data(3 * c + 100));
    EXPECT_TRUE(mount.setModifyTime("PHOTO.JPG", kPhotoTime));
    EXPECT_TRUE(mount.makeDirectory("DCIM"));
    card->Files["DCIM"] = {{}, false, true};
    add("DCIM/IMG1.JPG", data(2 * c + 5));
    addFragmented("CLIP.MOV", "PAD1.BIN", 3 * c - 10);
    addFragmented("Gone Clip.mov", "PAD2.BIN", 3 * c - 20);
    add("Old Photo.jpg", data(2 * c + 7));
    // Deleted last, so that nothing is written over them.
    EXPECT_TRUE(mount.remove("Gone Clip.mov"));
    card->Files["Gone Clip.mov"].Deleted = true;
    EXPECT_TRUE(mount.remove("Old Photo.jpg"));
    card->Files["Old Photo.jpg"].Deleted = true;
    EXPECT_TRUE(mount.unmount());
  }
  card->Volume = fileBytes(path);
  return card;
}

// The card's volume behind an MBR that sfdisk wrote, its one partition at
// kPartitionStart; with `gptType`, behind a GPT (whose backup takes the
// last 33 sectors) instead.
std::vector<std::uint8_t> partitionedDisk(const Card& card, const char* type, const char* gptType = nullptr) {
  TestKit::TempDir dir;
  const std::string path = dir.file("disk.img");
  const std::uint64_t sectors = kPartitionStart + card.Volume.size() / 512 + (gptType != nullptr ? 33 : 0);
  const std::string script = std::string(gptType != nullptr ? "label: gpt" : "label: dos") + "\nstart=" +
                             std::to_string(kPartitionStart) + ", size=" + std::to_string(card.Volume.size() / 512) +
                             ", type=" + (gptType != nullptr ? gptType : type) + "\n";
  EXPECT_TRUE(TestKit::partitionDisk(path, sectors * 512, script));
  TestKit::patchFile(path, kPartitionStart * 512, card.Volume);
  return fileBytes(path);
}

struct Fat16Card {
  using Reader = FatReader;
  static constexpr EFileSystem kKind = fsFAT16;
  static constexpr const char* kPartitionType = "6";
  // A deleted FAT file's chain is freed with it: its runs are a guess.
  static constexpr EChainCheck kDeletedChain = ccGuessed;
  static std::unique_ptr<Card> make() { return makeFatCard(16); }
};
struct Fat32Card {
  using Reader = FatReader;
  static constexpr EFileSystem kKind = fsFAT32;
  static constexpr const char* kPartitionType = "c";
  static constexpr EChainCheck kDeletedChain = ccGuessed;
  static std::unique_ptr<Card> make() { return makeFatCard(32); }
};
struct ExfatCard {
  using Reader = ExfatReader;
  static constexpr EFileSystem kKind = fsExFAT;
  static constexpr const char* kPartitionType = "7";
  // A driver keeps a deleted file's chain in the FAT; only the bitmap and
  // the entry lose it.
  static constexpr EChainCheck kDeletedChain = ccChain;
  static std::unique_ptr<Card> make() { return makeExfatCard(); }
};

struct NtfsCard {
  using Reader = NtfsReader;
  static constexpr EFileSystem kKind = fsNTFS;
  static constexpr const char* kPartitionType = "7";
  // A deleted record keeps its runs, and its clusters stay free until
  // something takes them.
  static constexpr EChainCheck kDeletedChain = ccChain;
  static std::unique_ptr<Card> make() { return makeNtfsCard(); }
};

// The walk a caller makes through the reader: every entry below `dir` by
// path, the reader's dot entries left out (and checked to be such).
void walk(const FileSystemReader& reader, const VolumeObject* dir, const std::string& prefix,
          std::map<std::string, const VolumeObject*>& out) {
  for (unsigned i = 0; i < dir->childCount(); ++i) {
    const VolumeObject* child = dir->child(i);
    const std::string name = child->name() != nullptr ? child->name() : "";
    if (reader.isDotEntry(*child)) {
      EXPECT_TRUE(child->isDirectory() && (name == "." || name == "..")) << prefix << name;
      continue;
    }
    EXPECT_TRUE(out.emplace(prefix + name, child).second) << "twice: " << prefix << name;
    if (child->isDirectory()) walk(reader, child, prefix + name + "/", out);
  }
}

std::vector<std::uint8_t> bytesOf(const std::vector<std::uint8_t>& disk, std::uint64_t first,
                                  const VolumeObject& object) {
  std::vector<std::uint8_t> data;
  for (const Utils::Extent& e : object.extentList()) {
    const std::uint64_t begin = first * 512 + e.begin();
    const std::uint64_t end = std::min<std::uint64_t>(first * 512 + e.end(), disk.size());
    if (begin < end)
      data.insert(data.end(), disk.begin() + static_cast<std::ptrdiff_t>(begin),
                  disk.begin() + static_cast<std::ptrdiff_t>(end));
  }
  if (data.size() > object.size()) data.resize(object.size());
  return data;
}

template <typename T>
class FileSystemReaderContractTest : public ::testing::Test {};

using Cards = ::testing::Types<Fat16Card, Fat32Card, ExfatCard, NtfsCard>;
class CardNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    if (std::is_same_v<T, Fat16Card>) return "FAT16";
    if (std::is_same_v<T, Fat32Card>) return "FAT32";
    if (std::is_same_v<T, NtfsCard>) return "NTFS";
    return "exFAT";
  }
};
TYPED_TEST_SUITE(FileSystemReaderContractTest, Cards, CardNames);

TYPED_TEST(FileSystemReaderContractTest, WalksLiveAndDeletedEntries) {
  const std::unique_ptr<Card> card = TypeParam::make();
  if (card->Volume.empty() && TypeParam::kKind == fsNTFS) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE, root)";
  ASSERT_FALSE(card->Volume.empty());
  // Behind an MBR, then behind a GPT: the same volume, the same walk.
  for (const char* gptType : {static_cast<const char*>(nullptr), "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"}) {
    SCOPED_TRACE(gptType != nullptr ? "GPT" : "MBR");
    const std::vector<std::uint8_t> disk = partitionedDisk(*card, TypeParam::kPartitionType, gptType);
    ASSERT_FALSE(disk.empty());
    TestKit::BorrowedDataView device(disk);

    // The volume system yields the volume.
    const VolumeSystems::VolumeSystemDetection table = VolumeSystems::detectVolumeSystem(device, 0);
    ASSERT_EQ(table.Match, VolumeSystems::vmOne);
    EXPECT_EQ(table.System->format(), gptType != nullptr ? VolumeSystems::vsGPT : VolumeSystems::vsMBR);
    ASSERT_EQ(table.System->volumes().size(), 1u);
    const std::uint64_t first = table.System->volumes()[0].Sectors.begin();
    EXPECT_EQ(first, kPartitionStart);

    // One row of the detection table opens it, with this format's reader.
    const std::uint8_t* bootSector = device.data(first * 512, 512);
    const FileSystemDetection found = detectFileSystem(bootSector, first, &device, ~0u);
    ASSERT_EQ(found.Match, fmOne) << found;
    EXPECT_EQ(found.Info->FileSystem, TypeParam::kKind);
    EXPECT_EQ(found.Info->FirstSector, first);
    EXPECT_EQ(found.Info->BlockSize, card->ClusterSize);

    // The walk in the device pass, as the engine makes it.
    if (TypeParam::kKind == fsNTFS) {
      // The layout search asks for NTFS only when told to.
      LayoutAnalyzer layout(&device);
      layout.setOption(laoNTFSBootSector, 1);
      ASSERT_EQ(layout.prepare(), ErrorCodes::resOK);
      while (layout.state() != lasFinished) ASSERT_EQ(layout.step(), ErrorCodes::resOK);
      ASSERT_EQ(layout.fileSystemCount(), 1u);
      EXPECT_EQ(layout.fileSystemInfo(0).FileSystem, fsNTFS);
    }
    VolumeAnalyzer analyzer(&device);
    ASSERT_EQ(analyzer.addFileSystem(*found.Info), ErrorCodes::resOK);
    ASSERT_EQ(analyzer.prepare(), ErrorCodes::resOK);
    for (std::uint64_t i = 0; i <= analyzer.endProgress() + 1 && analyzer.state() == 1; ++i)
      ASSERT_EQ(analyzer.step(), ErrorCodes::resOK);
    ASSERT_EQ(analyzer.state(), 2u);
    const FileSystemReader* reader = analyzer.reader(0);
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(dynamic_cast<const typename TypeParam::Reader*>(reader), nullptr);
    EXPECT_EQ(reader->volume(), analyzer.volume(0));
    EXPECT_EQ(reader->label(device), "HOLIDAY");
    ASSERT_NE(reader->volume()->rootDirectory(), nullptr);

    std::map<std::string, const VolumeObject*> entries;
    walk(*reader, reader->volume()->rootDirectory(), "", entries);
    std::set<std::string> paths;
    for (const auto& [path, object] : entries) paths.insert(path);
    std::set<std::string> expectedPaths;
    for (const auto& [path, expected] : card->Files) expectedPaths.insert(path);
    EXPECT_EQ(paths, expectedPaths);

    for (const auto& [path, expected] : card->Files) {
      SCOPED_TRACE(path);
      const auto it = entries.find(path);
      ASSERT_NE(it, entries.end());
      const VolumeObject& entry = *it->second;
      EXPECT_EQ(entry.isDirectory(), expected.Directory);
      EXPECT_EQ(entry.isDeleted(), expected.Deleted);
      if (expected.Directory || expected.Data.empty()) continue;
      EXPECT_EQ(entry.size(), expected.Data.size());
      const EChainCheck check = reader->checkChain(entry);
      if (!expected.Deleted) {
        // A live file's own allocation gives its bytes, fragmented or not.
        EXPECT_EQ(check, ccChain);
        EXPECT_TRUE(bytesOf(disk, first, entry) == expected.Data);
      } else if (check == ccChain) {
        // The entry's own allocation: the file's data where nothing was
        // written over it since (nothing was, on these cards).
        EXPECT_TRUE(bytesOf(disk, first, entry) == expected.Data);
      } else {
        // A guess is one run from the first cluster, as long as the file.
        ASSERT_EQ(check, ccGuessed);
        ASSERT_EQ(entry.extentList().size(), 1u);
        EXPECT_GE(entry.extentList().front().size(), entry.size());
      }
    }
    // The contiguous deleted file comes back whole either way; the deleted
    // chain is worth what the format keeps of it.
    EXPECT_TRUE(bytesOf(disk, first, *entries.at("Old Photo.jpg")) == card->Files["Old Photo.jpg"].Data);
    EXPECT_EQ(reader->checkChain(*entries.at("Gone Clip.mov")), TypeParam::kDeletedChain);
    EXPECT_GT(entries.at("CLIP.MOV")->extentList().size(), 1u) << "the live clip is read as one piece";

    EXPECT_EQ(entries.at("PHOTO.JPG")->modifyTime().getUnixTime(), kPhotoTime);
    EXPECT_EQ(entries.at("DCIM/IMG1.JPG")->parent(), entries.at("DCIM"));
  }
}

// A sector two rows both take is refused and both are named; a row asked
// for kinds it does not read is not asked.
std::optional<FileSystemInfo> takeEverything(const std::uint8_t*, std::uint64_t sector, Utils::DataView*, unsigned) {
  FileSystemInfo info;
  info.FileSystem = fsFAT16;
  info.FirstSector = sector;
  return info;
}
std::optional<FileSystemInfo> noRecord(const Component&) { return std::nullopt; }

TEST(FileSystemDetectionTest, TwoFormatsThatMatchAreRefused) {
  const FileSystemFormat rows[] = {
      {"First", kindBit(fsFAT16), takeEverything, noRecord, nullptr, nullptr},
      {"Second", kindBit(fsFAT16), takeEverything, noRecord, nullptr, nullptr},
      {"Other kind", kindBit(fsExFAT), takeEverything, noRecord, nullptr, nullptr},
  };
  const std::vector<std::uint8_t> zeros(512, 0);
  const FileSystemDetection both = detectFileSystem(zeros.data(), 7, nullptr, kindBit(fsFAT16), rows);
  EXPECT_EQ(both.Match, fmSeveral);
  EXPECT_FALSE(both.Info.has_value());
  std::ostringstream text;
  text << both;
  EXPECT_EQ(text.str(), "First and Second both match");
  const FileSystemDetection one = detectFileSystem(zeros.data(), 7, nullptr, kindBit(fsExFAT), rows);
  ASSERT_EQ(one.Match, fmOne);
  EXPECT_EQ(one.Info->FirstSector, 7u);

  // The table VX5 uses: no kind read by two rows, and nothing taken from a
  // zeroed or unreadable sector.
  FileSystemKinds seen = 0;
  for (const FileSystemFormat& format : fileSystemFormats()) {
    EXPECT_EQ(seen & format.Kinds, 0u) << format.Name;
    seen |= format.Kinds;
  }
  EXPECT_EQ(detectFileSystem(zeros.data(), 0, nullptr, ~0u).Match, fmNone);
  EXPECT_EQ(detectFileSystem(nullptr, 0, nullptr, ~0u).Match, fmNone);
  EXPECT_NE(fileSystemFormat(fsNTFS), nullptr);
  EXPECT_EQ(fileSystemFormat(fsUnknown), nullptr);
  EXPECT_EQ(fileSystemFormat(static_cast<EFileSystem>(40)), nullptr);
}

}  // namespace
}  // namespace FileSystemReaderContractTestFile

}  // namespace FileSystems
