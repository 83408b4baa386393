// Cross-linked names and the budget for found data, on FAT16 images made at
// test time (mkfs.vfat and mtools, directory entries and FAT links written
// by hand): 1,000 deleted entries pointing into 30 live photos, a second
// live entry on one file's clusters, a chain that runs into another file.
// Each runs as the wizard scans an image (merged scan, layout and volume
// level 1, reassembly on) and, where it matters, as the file-system scan:
// every name is listed, with its relation to the other; no data is written
// twice under two names, none for an overwritten entry; what is written
// stays within the device and 64 MiB.
#include "Engine/Korvex.h"
#include "Engine/OutputBound.h"
#include "Support/ScanFixture.h"
#include "TestKit/FatImage.h"
#include "TestKit/FatVolume.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace CrossLinkedScanTestFile {

namespace {

using namespace EngineTest;
using Bytes = std::vector<std::uint8_t>;

Bytes sample(const std::string& name) { return TestKit::readFileBytes(TestKit::samplePath(name)); }

void putLE(Bytes& bytes, std::uint64_t at, std::uint32_t value, unsigned width) {
  for (unsigned i = 0; i < width; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getLE(const Bytes& bytes, std::uint64_t at, unsigned width) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < width; ++i) value |= std::uint32_t{bytes.at(at + i)} << (8 * i);
  return value;
}

// The 32-byte short entry of an 8.3 name ("A       JPG") in the root region.
std::uint64_t shortEntry(const Bytes& bytes, const TestKit::FatGeometry& g, const std::string& name83) {
  for (std::uint64_t at = g.RootDirByte; at < g.RootDirByte + 32ull * g.RootEntries; at += 32)
    if (std::memcmp(bytes.data() + at, name83.data(), 11) == 0) return at;
  ADD_FAILURE() << "no entry " << name83;
  return 0;
}

// The first free slot of the root region at or after `from`.
std::uint64_t freeSlot(const Bytes& bytes, const TestKit::FatGeometry& g, std::uint64_t from = 0) {
  for (std::uint64_t at = std::max(from, g.RootDirByte); at < g.RootDirByte + 32ull * g.RootEntries; at += 32)
    if (bytes[at] == 0) return at;
  ADD_FAILURE() << "the root region is full";
  return 0;
}

struct Mode {
  const char* FName;
  bool FMerged;
};
constexpr Mode kModes[] = {{"Merged", true}, {"FileSystem", false}};

class CrossLinkedScanTest : public ScanFixture {
 protected:
  // The scan as the wizard runs it on an image, or the file-system scan.
  std::vector<RecoveredFile> scanAs(VX::Device* device, const Mode& mode) {
    RecordingHandler handler;
    EXPECT_EQ(FEngine.setScanMode(mode.FMerged ? 0 : 1), ErrorCodes::resOK);
    EXPECT_EQ(FEngine.setMergedScan(mode.FMerged), ErrorCodes::resOK);
    EXPECT_EQ(FEngine.setLayoutAnalysisLevel(1), ErrorCodes::resOK);
    EXPECT_EQ(FEngine.setVolumeAnalysisLevel(1), ErrorCodes::resOK);
    FEngine.setFragmentedEnabled(true);
    FEngine.setEventHandler(&handler);
    EXPECT_EQ(FEngine.scan(device), ErrorCodes::resOK);
    FEngine.setEventHandler(nullptr);
    EXPECT_EQ(handler.outstanding(), 0u);
    for (const std::string& v : handler.violations()) ADD_FAILURE() << v;
    return handler.completed();
  }

  static std::map<std::string, const RecoveredFile*> byName(const std::vector<RecoveredFile>& files) {
    std::map<std::string, const RecoveredFile*> named;
    for (const RecoveredFile& f : files)
      if (f.FNamed) {
        EXPECT_TRUE(named.emplace(f.FPath + f.FName, &f).second) << "named twice: " << f.FName;
      }
    return named;
  }
};

// The wizard's road once copied the data of every overwritten entry into a
// work file: 1,000 entries of 64 to 120 KiB each would write some 90 MiB
// from an image of 6 MiB. They are listed, never copied.
TEST_F(CrossLinkedScanTest, AThousandDeletedEntriesIntoThirtyPhotosAreListedAndWriteNothing) {
  TestKit::FatImage image({16, 512, 1, 6144, 1536});
  std::vector<std::string> jpegs;
  for (const char* name :
       {"Google.jpg", "ExifTool.jpg", "Minolta.jpg", "XMP.jpg", "IPTC.jpg", "Canon1DmkIII.jpg", "Olympus2.jpg",
        "OlympusE1.jpg", "FLIR.jpg", "Unknown.jpg", "Panasonic.jpg", "GoPro.jpg", "FotoStation.jpg", "NikonD70.jpg",
        "NikonD2Hs.jpg", "PhotoMechanic.jpg", "Kodak.jpg", "Ricoh2.jpg", "Sony.jpg", "Pentax.jpg", "Canon.jpg",
        "Motorola.jpg", "Apple.jpg", "MWG.jpg", "InfiRay.jpg", "Sanyo.jpg", "GPS.jpg", "Ricoh.jpg", "Nikon.jpg",
        "Casio2.jpg"})
    jpegs.push_back(name);
  std::vector<std::pair<std::string, Bytes>> photos;
  for (std::size_t i = 0; i < jpegs.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04zu.JPG", i + 1);
    photos.emplace_back(name, sample(jpegs[i]));
  }
  ASSERT_TRUE(image.addFiles("", photos));
  // Where each photo's clusters lie, as cluster numbers.
  const TestKit::FatGeometry g = TestKit::fsckFatGeometry(image.path());
  ASSERT_EQ(g.FatBits, 16u);
  ASSERT_GE(g.RootEntries, 1100u);
  std::vector<std::vector<std::uint32_t>> clusters;
  for (const auto& [name, data] : photos) {
    clusters.emplace_back();
    for (const auto& [offset, length] : image.clusterRuns(name))
      for (std::uint64_t at = offset; at < offset + length; at += g.BytesPerCluster)
        clusters.back().push_back(static_cast<std::uint32_t>((at - g.DataByte) / g.BytesPerCluster + 2));
    ASSERT_FALSE(clusters.back().empty()) << name;
  }
  auto bytes = std::make_shared<Bytes>(image.bytes());
  // 1,000 deleted short entries, each at some cluster of a photo (some at
  // the same cluster with the same size: the same data under two names).
  std::uint64_t slot = 0;
  std::uint64_t claimed = 0;
  for (unsigned k = 0; k < 1000; ++k) {
    slot = freeSlot(*bytes, g, slot);
    ASSERT_NE(slot, 0u);
    char name[12];
    std::snprintf(name, sizeof name, "DEL%05uJPG", k);
    std::memcpy(bytes->data() + slot, name, 11);
    (*bytes)[slot] = 0xE5;
    (*bytes)[slot + 11] = 0x20;
    const std::vector<std::uint32_t>& photo = clusters[k % clusters.size()];
    putLE(*bytes, slot + 26, photo[(k / clusters.size()) * 7 % photo.size()], 2);
    const std::uint32_t size = (64 + 8 * (k % 8)) * 1024;
    putLE(*bytes, slot + 28, size, 4);
    claimed += size;
  }
  ASSERT_GT(claimed, VX::outputBound(bytes->size())) << "the entries would not have passed the bound";
  VX::Device* device = addDevice(bytes);

  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.FName);
    const std::vector<RecoveredFile> files = scanAs(device, mode);
    std::uint64_t written = 0;
    for (const RecoveredFile& f : files) written += f.FBytes.size();
    EXPECT_LE(written, VX::outputBound(bytes->size()));
    EXPECT_FALSE(FEngine.outputBoundReport().reached());
    const auto named = byName(files);
    // Every photo once, byte for byte.
    for (const auto& [name, data] : photos) {
      const auto it = named.find(name);
      ASSERT_NE(it, named.end()) << name;
      EXPECT_FALSE(it->second->FListedOnly);
      EXPECT_TRUE(it->second->FBytes == data) << name;
    }
    // Every entry listed with its relation to a photo; in the merged scan
    // the overwritten ones write nothing, and nowhere is the same data
    // written under two names.
    unsigned listed = 0;
    unsigned overwritten = 0;
    std::set<std::vector<std::pair<std::uint64_t, std::uint64_t>>> writtenRuns;
    for (const auto& [path, f] : named) {
      if (path.rfind("?EL", 0) != 0) continue;
      ++listed;
      EXPECT_NE(f->FRelation, VX::relNone) << path;
      // The photo it lies in, or (the same data) the entry that names it first.
      EXPECT_TRUE(named.count(f->FRelatedName) == 1 && f->FRelatedName != path) << path << ": " << f->FRelatedName;
      if (f->FRelation == VX::relOverlaps) {
        EXPECT_EQ(f->FRelatedName.rfind("IMG_", 0), 0u) << path << ": " << f->FRelatedName;
      }
      if (f->FListedOnly) {
        EXPECT_TRUE(f->FBytes.empty());
        EXPECT_TRUE(f->FState == VX::rsOverwritten || f->FRelation == VX::relSameData) << path;
      } else {
        EXPECT_TRUE(writtenRuns.insert(f->FRuns).second) << path << " writes data written before";
      }
      if (f->FState == VX::rsOverwritten) ++overwritten;
    }
    EXPECT_EQ(listed, 1000u);
    EXPECT_EQ(overwritten, 1000u) << "each lies in a live photo";
  }
}

// A second live entry on the very clusters of a file: both names are listed,
// the data written once, under the first name; the second says whose it is.
TEST_F(CrossLinkedScanTest, TwoLiveEntriesOnTheSameClustersAreBothListed) {
  TestKit::FatImage image({16, 512, 1, 4096});
  const Bytes photo = sample("Google.jpg");
  ASSERT_TRUE(image.add("A.JPG", photo));
  const TestKit::FatGeometry g = TestKit::fsckFatGeometry(image.path());
  auto bytes = std::make_shared<Bytes>(image.bytes());
  const std::uint64_t a = shortEntry(*bytes, g, "A       JPG");
  const std::uint64_t b = freeSlot(*bytes, g, a);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  std::copy(bytes->begin() + static_cast<std::ptrdiff_t>(a), bytes->begin() + static_cast<std::ptrdiff_t>(a + 32),
            bytes->begin() + static_cast<std::ptrdiff_t>(b));
  (*bytes)[b] = 'B';
  VX::Device* device = addDevice(bytes);
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.FName);
    const auto files = scanAs(device, mode);
    const auto named = byName(files);
    ASSERT_EQ(named.count("A.JPG"), 1u);
    ASSERT_EQ(named.count("B.JPG"), 1u);
    const RecoveredFile& first = *named.at("A.JPG");
    const RecoveredFile& second = *named.at("B.JPG");
    EXPECT_TRUE(first.FBytes == photo);
    EXPECT_EQ(first.FState, VX::rsLive);
    EXPECT_EQ(first.FRelation, VX::relNone);
    EXPECT_TRUE(second.FListedOnly);
    EXPECT_TRUE(second.FBytes.empty());
    EXPECT_EQ(second.FState, VX::rsLive);
    EXPECT_EQ(second.FRelation, VX::relSameData);
    EXPECT_EQ(second.FRelatedName, "A.JPG");
    EXPECT_EQ(second.FRuns, first.FRuns);
    std::size_t copies = 0;
    for (const RecoveredFile& f : files) copies += f.FBytes == photo ? 1 : 0;
    EXPECT_EQ(copies, 1u) << "the photo is written once";
  }
}

// A's chain runs on into B's clusters (its last FAT link points at B's first
// cluster, its size covers both): both are written as their chains say, and
// each says that it overlaps the other.
TEST_F(CrossLinkedScanTest, AChainRunningIntoAnotherFileIsListedAsOverlappingIt) {
  TestKit::FatImage image({16, 512, 1, 4096});
  const Bytes first = sample("Google.jpg");
  const Bytes second = sample("ExifTool.jpg");
  ASSERT_TRUE(image.add("A.JPG", first));
  ASSERT_TRUE(image.add("B.JPG", second));
  const TestKit::FatGeometry g = TestKit::fsckFatGeometry(image.path());
  ASSERT_EQ(g.FatBits, 16u);
  auto bytes = std::make_shared<Bytes>(image.bytes());
  const std::uint64_t a = shortEntry(*bytes, g, "A       JPG");
  const std::uint64_t b = shortEntry(*bytes, g, "B       JPG");
  const std::uint32_t aFirst = getLE(*bytes, a + 26, 2);
  const std::uint32_t bFirst = getLE(*bytes, b + 26, 2);
  const auto aClusters = static_cast<std::uint32_t>((first.size() + g.BytesPerCluster - 1) / g.BytesPerCluster);
  // A is stored in one piece: its last cluster's link ends the chain.
  const std::uint32_t aLast = aFirst + aClusters - 1;
  for (std::uint32_t f = 0; f < g.FatCount; ++f) {
    const std::uint64_t link = g.FirstFatByte + f * g.BytesPerFat + 2ull * aLast;
    ASSERT_GE(getLE(*bytes, link, 2), 0xFFF8u) << "A is not in one piece";
    putLE(*bytes, link, bFirst, 2);
  }
  const std::uint32_t aSize = aClusters * g.BytesPerCluster + static_cast<std::uint32_t>(second.size());
  putLE(*bytes, a + 28, aSize, 4);
  VX::Device* device = addDevice(bytes);
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.FName);
    const std::vector<RecoveredFile> files = scanAs(device, mode);
    const auto named = byName(files);
    ASSERT_EQ(named.count("A.JPG"), 1u);
    ASSERT_EQ(named.count("B.JPG"), 1u);
    const RecoveredFile& runner = *named.at("A.JPG");
    const RecoveredFile& other = *named.at("B.JPG");
    EXPECT_EQ(runner.FRelation, VX::relOverlaps);
    EXPECT_EQ(runner.FRelatedName, "B.JPG");
    EXPECT_EQ(other.FRelation, VX::relOverlaps);
    EXPECT_EQ(other.FRelatedName, "A.JPG");
    // Both written as their chains say: A with B's bytes at its end.
    ASSERT_EQ(runner.FBytes.size(), aSize);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), runner.FBytes.begin()));
    const auto tail = runner.FBytes.end() - static_cast<std::ptrdiff_t>(second.size());
    EXPECT_TRUE(std::equal(second.begin(), second.end(), tail));
    EXPECT_TRUE(other.FBytes == second);
  }
}

// Partition 2 lies inside partition 1 (two FAT16 file systems, the inner
// one laid over the clusters of a file the outer one lost), and an entry of
// the outer one, CROSS.JPG, is cross-linked onto the inner one's live
// IMG_0012.JPG. The volume whose bounds hold the data names it: the photo
// is written once, byte for byte, as the inner volume's IMG_0012.JPG; the
// outer entry is listed too, as naming the same data.
TEST_F(CrossLinkedScanTest, AVolumeInsideAnotherNamesItsOwnFile) {
  TestKit::FatImage inner({16, 512, 1, 4096});
  const Bytes photo = sample("Google.jpg");
  ASSERT_TRUE(inner.add("NOTES.TXT", Bytes(3000, 'n')));
  ASSERT_TRUE(inner.add("IMG_0012.JPG", photo));
  const auto photoRuns = inner.clusterRuns("IMG_0012.JPG");
  ASSERT_EQ(photoRuns.size(), 1u);
  const Bytes innerBytes = inner.bytes();

  TestKit::FatImage outer({16, 512, 1, 16384});
  ASSERT_TRUE(outer.add("HOLD.BIN", Bytes(innerBytes.size() + 4096, 'h')));
  ASSERT_TRUE(outer.add("CROSS.JPG", Bytes(100, 'c')));
  const TestKit::FatGeometry g = TestKit::fsckFatGeometry(outer.path());
  const auto holdRuns = outer.clusterRuns("HOLD.BIN");
  ASSERT_EQ(holdRuns.size(), 1u) << "HOLD.BIN is not in one piece";
  Bytes outerBytes = outer.bytes();
  // The inner volume over HOLD.BIN's clusters; HOLD.BIN's entry is then
  // deleted and names no data (its chain stays, as a lost file's would).
  const std::uint64_t innerAt = holdRuns.front().first;
  std::copy(innerBytes.begin(), innerBytes.end(), outerBytes.begin() + static_cast<std::ptrdiff_t>(innerAt));
  const std::uint64_t hold = shortEntry(outerBytes, g, "HOLD    BIN");
  outerBytes[hold] = 0xE5;
  putLE(outerBytes, hold + 26, 0, 2);
  putLE(outerBytes, hold + 28, 0, 4);
  // CROSS.JPG onto the photo's clusters, as the outer volume counts them.
  const std::uint64_t photoAt = innerAt + photoRuns.front().first;
  ASSERT_EQ((photoAt - g.DataByte) % g.BytesPerCluster, 0u);
  const std::uint64_t cross = shortEntry(outerBytes, g, "CROSS   JPG");
  putLE(outerBytes, cross + 26, static_cast<std::uint32_t>((photoAt - g.DataByte) / g.BytesPerCluster + 2), 2);
  putLE(outerBytes, cross + 28, static_cast<std::uint32_t>(photo.size()), 4);

  // The disk: an MBR whose second entry lies inside the first.
  constexpr std::uint64_t kOuterStart = 2048;
  ASSERT_EQ(innerAt % 512, 0u);
  const std::uint64_t innerStart = kOuterStart + innerAt / 512;
  auto disk = std::make_shared<Bytes>(kOuterStart * 512, 0);
  disk->insert(disk->end(), outerBytes.begin(), outerBytes.end());
  disk->resize(disk->size() + 65536, 0);
  const auto entry = [&](int index, std::uint64_t start, std::uint64_t sectors) {
    const std::uint64_t at = 446 + 16 * index;
    (*disk)[at + 4] = 0x06;
    putLE(*disk, at + 8, static_cast<std::uint32_t>(start), 4);
    putLE(*disk, at + 12, static_cast<std::uint32_t>(sectors), 4);
  };
  entry(0, kOuterStart, outerBytes.size() / 512);
  entry(1, innerStart, innerBytes.size() / 512);
  (*disk)[510] = 0x55;
  (*disk)[511] = 0xAA;
  VX::Device* device = addDevice(disk);

  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.FName);
    const std::vector<RecoveredFile> files = scanAs(device, mode);
    const RecoveredFile* own = nullptr;
    const RecoveredFile* crossLinked = nullptr;
    std::size_t copies = 0;
    for (const RecoveredFile& f : files) {
      copies += f.FBytes == photo ? 1 : 0;
      if (f.FNamed && f.FName == "IMG_0012.JPG" && f.FPath.empty() && f.FVolumeIndex == 2) own = &f;
      if (f.FNamed && f.FName == "CROSS.JPG" && f.FVolumeIndex == 1) crossLinked = &f;
    }
    ASSERT_NE(own, nullptr);
    ASSERT_NE(crossLinked, nullptr);
    EXPECT_TRUE(own->FBytes == photo);
    EXPECT_FALSE(own->FListedOnly);
    EXPECT_EQ(own->FState, VX::rsLive);
    EXPECT_TRUE(crossLinked->FListedOnly);
    EXPECT_EQ(crossLinked->FRelation, VX::relSameData);
    EXPECT_EQ(crossLinked->FRelatedName, "IMG_0012.JPG");
    EXPECT_EQ(crossLinked->FRuns, own->FRuns);
    EXPECT_EQ(copies, 1u) << "the photo is written once";
  }
}

}  // namespace

}  // namespace CrossLinkedScanTestFile
