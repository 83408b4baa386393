// A dying card scanned through a fault-injecting reader: single bad sectors
// inside photos and a sound file, a 1 MiB bad range inside the sound file.
// At every scan (content, file-system quick, data area, thorough) each saved
// file must be the original with exactly its bad sectors zeroed, each bad
// sector read at most twice, every unreadable range told once and listed
// once with the files it touches, and the failed reads, at 20 ms each, must
// not double the time the same scan takes on a sound card. And the card's
// copy, scanned with the list of sectors the copy could not read, tells the
// same.
#include "BlockIO/BadSectorFile.h"
#include "Engine/Korvex.h"
#include "Support/ScanFixture.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace BadSectorScanTestFile {

namespace {

using namespace EngineTest;
using Bytes = std::vector<std::uint8_t>;

struct CardFile {
  std::string Path;  // as a file-system scan names it
  Bytes Data;
  std::uint64_t FirstSector = 0;  // where the fresh volume put it, contiguous
};

// A 64 MiB FAT32 card: photos from a camera-like folder and a sound file,
// made by ffmpeg and sox.
struct Card {
  Bytes Image;
  std::vector<CardFile> Files;
  const CardFile& file(const std::string& path) const {
    return *std::find_if(Files.begin(), Files.end(), [&](const CardFile& f) { return f.Path == path; });
  }
};

Bytes madeBy(const std::vector<std::string>& argv, const std::string& path) {
  EXPECT_EQ(TestKit::runTool(argv), 0) << argv.front() << " could not make " << path;
  return TestKit::readFileBytes(path);
}

const Card& card() {
  static const Card made = [] {
    Card c;
    TestKit::TempDir dir;
    const std::string photo = dir.path() + "/photo.jpg";
    const std::string sound = dir.path() + "/sound.wav";
    c.Files = {
        {"DCIM/100CAMRA/IMG_0001.JPG",
         madeBy({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=1600x1200", "-frames:v", "1",
                 "-q:v", "2", photo},
                photo)},
        {"DCIM/100CAMRA/IMG_0002.JPG", TestKit::readFileBytes(TestKit::samplePath("Google.jpg"))},
        {"DCIM/100CAMRA/IMG_0003.JPG", TestKit::readFileBytes(TestKit::samplePath("Minolta.jpg"))},
        {"SOUND.WAV", madeBy({"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", sound, "synth", "20",
                              "whitenoise"},
                             sound)},
    };
    TestKit::FatImage image(40000);
    EXPECT_TRUE(image.makeDirectory("DCIM"));
    EXPECT_TRUE(image.makeDirectory("DCIM/100CAMRA"));
    for (const CardFile& f : c.Files) {
      const auto slash = f.Path.rfind('/');
      EXPECT_TRUE(image.addFiles(slash == std::string::npos ? "" : f.Path.substr(0, slash),
                                 {{f.Path.substr(slash == std::string::npos ? 0 : slash + 1), f.Data}}));
    }
    c.Image = image.bytes();
    for (CardFile& f : c.Files) {
      const auto at = std::search(c.Image.begin(), c.Image.end(), f.Data.begin(), f.Data.end());
      EXPECT_TRUE(at != c.Image.end() && (at - c.Image.begin()) % 512 == 0) << f.Path;
      f.FirstSector = static_cast<std::uint64_t>(at - c.Image.begin()) / 512;
    }
    return c;
  }();
  return made;
}

struct BadRange {
  std::uint64_t First;
  std::uint64_t Count;
};

// The file as the scan must save it: its bad sectors zeros, nothing else.
Bytes withZeros(const CardFile& f, const std::vector<BadRange>& bad) {
  Bytes out = f.Data;
  for (const BadRange& r : bad) {
    const std::uint64_t begin = r.First * 512;
    const std::uint64_t end = (r.First + r.Count) * 512;
    const std::uint64_t fileBegin = f.FirstSector * 512;
    const std::uint64_t from = std::max(begin, fileBegin);
    const std::uint64_t to = std::min(end, fileBegin + out.size());
    if (from < to) std::fill(out.begin() + (from - fileBegin), out.begin() + (to - fileBegin), 0);
  }
  return out;
}

bool touches(const BadRange& r, const CardFile& f) {
  return r.First < f.FirstSector + (f.Data.size() + 511) / 512 && r.First + r.Count > f.FirstSector;
}

// The application's scans: content, and the file system at its three depths.
struct Scan {
  const char* Name;
  std::uint32_t Mode;
  std::uint32_t Layout;
  std::uint32_t Volume;
  bool ReadsTheWholeCard;  // so that a run of failures is measured against a whole read
};
constexpr Scan kScans[] = {{"Content", 0, 1, 0, true},
                           {"Quick", 1, 1, 0, false},
                           {"DataArea", 1, 1, 1, true},
                           {"Thorough", 1, 2, 2, true}};

struct FaultCase {
  const char* Name;
  // Where, by file and sector within it; the free-space sector by number.
  std::vector<std::pair<std::string, std::uint64_t>> InFiles;
  std::uint64_t Count;  // sectors at each place
  std::vector<std::uint64_t> InFreeSpace;
};

class CardScanTest : public ScanFixture {
 protected:
  struct Result {
    std::vector<RecoveredFile> Files;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> Defects;
    std::vector<VX::UnreadableRange> Unreadable;
  };

  Result scanWith(VX::Device* device, const Scan& scan) {
    RecordingHandler handler;
    EXPECT_EQ(FEngine.setScanMode(scan.Mode), ErrorCodes::resOK);
    if (scan.Mode != 0) {
      EXPECT_EQ(FEngine.setLayoutAnalysisLevel(scan.Layout), ErrorCodes::resOK);
      EXPECT_EQ(FEngine.setVolumeAnalysisLevel(scan.Volume), ErrorCodes::resOK);
    }
    FEngine.setEventHandler(&handler);
    EXPECT_EQ(FEngine.scan(device), ErrorCodes::resOK);
    FEngine.setEventHandler(nullptr);
    EXPECT_EQ(handler.outstanding(), 0u);
    for (const std::string& v : handler.violations()) ADD_FAILURE() << v;
    return {handler.completed(), handler.defects(), FEngine.getUnreadableRanges()};
  }

  // The copy on the disk, with a map beside it, as a device the engine finds
  // by the copy's path; `failing` sectors fail when read.
  VX::Device* addCopy(const std::string& path, std::shared_ptr<Bytes> bytes, const std::vector<BadRange>& failing) {
    FakeDeviceSetup setup;
    setup.FIdentifier = path;
    setup.FBytes = std::move(bytes);
    for (const BadRange& r : failing) setup.FFaults->add(r.First, r.First + r.Count, ErrorCodes::resIOError);
    FFakes.push_back(FManager.addVirtual(setup));
    EXPECT_EQ(FEngine.refreshDevices(), ErrorCodes::resOK);
    return FEngine.findVirtualDevice(path.c_str());
  }
};

class BadSectorScanTest : public CardScanTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BadSectorScanTest, SavesEveryFileWithExactlyItsBadSectorsZeroedAndReportsEachRangeOnce) {
  const FaultCase& c = GetParam();
  const Card& sd = card();
  ASSERT_FALSE(sd.Image.empty());
  std::vector<BadRange> bad;
  for (const auto& [path, sector] : c.InFiles) bad.push_back({sd.file(path).FirstSector + sector, c.Count});
  for (const std::uint64_t sector : c.InFreeSpace) bad.push_back({sector, c.Count});
  std::sort(bad.begin(), bad.end(), [](const BadRange& a, const BadRange& b) { return a.First < b.First; });

  const auto image = std::make_shared<Bytes>(sd.Image);
  (void)addDevice(image);
  (void)addDevice(image);
  VX::Device* sound = device(0);
  VX::Device* failing = device(1);
  for (const BadRange& r : bad) faults(1).add(r.First, r.First + r.Count, ErrorCodes::resIOError);

  for (const Scan& scan : kScans) {
    SCOPED_TRACE(scan.Name);
    faults(0).FLedger.reset();
    faults(1).FLedger.reset();
    if (scan.ReadsTheWholeCard) (void)scanWith(sound, scan);
    const Result result = scanWith(failing, scan);

    // Every file, whole, with zeros exactly where its sectors failed: by
    // name from the file system, by content from the content scan.
    for (const CardFile& f : sd.Files) {
      const Bytes expected = withZeros(f, bad);
      const bool saved = std::any_of(result.Files.begin(), result.Files.end(), [&](const RecoveredFile& r) {
        return r.FBytes == expected && (scan.Mode == 0 || r.FPath + r.FName == f.Path);
      });
      EXPECT_TRUE(saved) << f.Path;
    }

    const TestKit::ReadLedger& ledger = faults(1).FLedger;
    // Only the first request that failed was also tried whole: at most a
    // chunk's sectors had that third read.
    EXPECT_LE(ledger.mostReadsOfAFaultyBlock(), 3u);
    EXPECT_LE(ledger.faultyBlocksReadMoreThan(2), 2048u);
    if (scan.ReadsTheWholeCard) {
      EXPECT_LE(ledger.cardSeconds(), 2 * faults(0).FLedger.cardSeconds())
          << ledger.failedReads() << " failed reads; " << faults(0).FLedger.cardSeconds() << " s without";
    }

    // A quick scan reads the files only: it cannot know of bad sectors
    // elsewhere.
    std::vector<BadRange> known;
    for (const BadRange& r : bad)
      if (scan.ReadsTheWholeCard || std::any_of(sd.Files.begin(), sd.Files.end(), [&](const CardFile& f) {
            return touches(r, f);
          }))
        known.push_back(r);
    std::uint64_t knownSectors = 0;
    for (const BadRange& r : known) knownSectors += r.Count;

    // Each range told once, in sectors; none twice.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> defects = result.Defects;
    std::sort(defects.begin(), defects.end());
    std::uint64_t told = 0;
    for (std::size_t i = 0; i < defects.size(); ++i) {
      told += defects[i].second;
      if (i > 0) {
        EXPECT_LE(defects[i - 1].first + defects[i - 1].second, defects[i].first);
      }
    }
    EXPECT_EQ(told, knownSectors);

    // The list: the exact ranges, once each, with the files they touch.
    ASSERT_EQ(result.Unreadable.size(), known.size());
    for (std::size_t i = 0; i < known.size(); ++i) {
      const VX::UnreadableRange& r = result.Unreadable[i];
      EXPECT_EQ(r.firstSector, known[i].First);
      EXPECT_EQ(r.sectorCount, known[i].Count);
      std::vector<std::string> touched;
      for (const CardFile& f : sd.Files)
        if (touches(known[i], f)) touched.push_back(f.Path);
      ASSERT_EQ(r.files.size(), touched.size()) << "range at " << r.firstSector;
      if (touched.empty()) continue;
      EXPECT_EQ(r.files.front().firstByte, sd.file(touched.front()).FirstSector * 512);
      EXPECT_EQ(r.files.front().name, scan.Mode == 0 ? std::string() : touched.front());
    }
  }
}

// The backup copies a dying card once: zeros where it could not read, and
// the list beside the image, naming it. A scan of the image tells those
// sectors as unreadable, with the files they touch, and does not read them.
TEST_F(CardScanTest, AScanOfACardsCopyTellsWhatTheCardCouldNotRead) {
  const Card& sd = card();
  ASSERT_FALSE(sd.Image.empty());
  const std::vector<BadRange> bad = {{sd.file("DCIM/100CAMRA/IMG_0001.JPG").FirstSector + 180, 1},
                                     {sd.file("SOUND.WAV").FirstSector + 2100, 2048}};
  auto copy = std::make_shared<Bytes>(sd.Image);
  for (const BadRange& r : bad) std::fill(copy->begin() + r.First * 512, copy->begin() + (r.First + r.Count) * 512, 0);
  TestKit::TempDir dir;
  const std::string image = dir.writeFile("card.img", *copy);
  Utils::ImageIdentity identity;
  ASSERT_EQ(Utils::identifyImage(image, identity), ErrorCodes::resOK);
  std::vector<Utils::BadSectorMap::Range> list;
  for (const BadRange& r : bad) list.push_back({r.First, r.Count});
  ASSERT_EQ(Utils::writeBadSectorFile(Utils::badSectorFilePath(image), list, 512, identity), ErrorCodes::resOK);
  // Were the listed sectors read, the ledger would show it.
  VX::Device* device = addCopy(image, copy, bad);
  ASSERT_NE(device, nullptr);

  for (const Scan& scan : {kScans[0], kScans[2]}) {
    SCOPED_TRACE(scan.Name);
    const Result result = scanWith(device, scan);
    EXPECT_EQ(FEngine.badSectorMapReport().use, Utils::EBadSectorMapUse::used) << FEngine.badSectorMapReport().detail;
    EXPECT_EQ(FFakes.back()->FSetup.FFaults->FLedger.readsOfFaulty(bad[0].First), 0u);
    EXPECT_EQ(FFakes.back()->FSetup.FFaults->FLedger.mostReadsOfAFaultyBlock(), 0u);
    std::uint64_t told = 0;
    for (const auto& [first, count] : result.Defects) told += count;
    EXPECT_EQ(told, 2049u);
    ASSERT_EQ(result.Unreadable.size(), 2u);
    for (std::size_t i = 0; i < bad.size(); ++i) {
      EXPECT_EQ(result.Unreadable[i].firstSector, bad[i].First);
      EXPECT_EQ(result.Unreadable[i].sectorCount, bad[i].Count);
      ASSERT_EQ(result.Unreadable[i].files.size(), 1u);
    }
    EXPECT_EQ(result.Unreadable[1].files.front().firstByte, sd.file("SOUND.WAV").FirstSector * 512);
    const Bytes sound = withZeros(sd.file("SOUND.WAV"), bad);
    EXPECT_TRUE(std::any_of(result.Files.begin(), result.Files.end(),
                            [&](const RecoveredFile& r) { return r.FBytes == sound; }));
    // The files the listed ranges touch are marked; the others are not.
    for (const CardFile& f : sd.Files) {
      const bool touched = std::any_of(bad.begin(), bad.end(), [&](const BadRange& r) { return touches(r, f); });
      EXPECT_EQ(FEngine.touchesUnreadable({{f.FirstSector * 512, f.Data.size()}}), touched) << f.Path;
    }
  }
}

// A map beside the image that was made for another image, or names none,
// would zero readable data: it is not used, the scan says why, and every
// file comes back whole, its sectors read.
TEST_F(CardScanTest, AMapMadeForAnotherImageIsRefusedAndTheImageReadWhole) {
  const Card& sd = card();
  ASSERT_FALSE(sd.Image.empty());
  const std::vector<BadRange> listed = {{sd.file("DCIM/100CAMRA/IMG_0001.JPG").FirstSector + 180, 1},
                                        {sd.file("SOUND.WAV").FirstSector + 2100, 2048}};
  std::vector<Utils::BadSectorMap::Range> list;
  for (const BadRange& r : listed) list.push_back({r.First, r.Count});
  struct Case {
    const char* Name;
    // The image the map was made for, from the card's; none: a map of old.
    std::function<Bytes(const Bytes&)> Other;
    Utils::EBadSectorMapUse Use;
  };
  const Case cases[] = {
      {"AnotherSize", [](const Bytes& card) { Bytes b = card; b.resize(b.size() + (1 << 20)); return b; },
       Utils::EBadSectorMapUse::otherImage},
      {"SameSizeOtherLastMiB", [](const Bytes& card) { Bytes b = card; b[b.size() - 100] ^= 0xFF; return b; },
       Utils::EBadSectorMapUse::otherImage},
      {"SameSizeOtherFirstMiB", [](const Bytes& card) { Bytes b = card; b[446] ^= 0x01; return b; },
       Utils::EBadSectorMapUse::otherImage},
      {"AnOlderMapWithoutItsImage", nullptr, Utils::EBadSectorMapUse::unnamed},
  };
  const auto image = std::make_shared<Bytes>(sd.Image);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TestKit::TempDir dir;
    const std::string path = dir.writeFile("card.img", *image);
    const std::string map = Utils::badSectorFilePath(path);
    if (c.Other) {
      const std::string other = dir.writeFile("other.img", c.Other(*image));
      Utils::ImageIdentity identity;
      ASSERT_EQ(Utils::identifyImage(other, identity), ErrorCodes::resOK);
      ASSERT_EQ(Utils::writeBadSectorFile(map, list, 512, identity), ErrorCodes::resOK);
    } else {
      std::string text = "# Sectors the copy could not read (zeros in the image): first and count, in 512-byte "
                         "sectors\n";
      for (const BadRange& r : listed) text += std::to_string(r.First) + " " + std::to_string(r.Count) + "\n";
      (void)dir.writeFile("card.img.badsectors", Bytes(text.begin(), text.end()));
    }
    VX::Device* device = addCopy(path, image, {});
    ASSERT_NE(device, nullptr);
    const Result result = scanWith(device, kScans[0]);
    const VX::BadSectorMapReport report = FEngine.badSectorMapReport();
    EXPECT_EQ(report.use, c.Use) << report.detail;
    EXPECT_EQ(report.path, map);
    EXPECT_TRUE(report.refused());
    EXPECT_FALSE(report.detail.empty());
    EXPECT_TRUE(result.Defects.empty());
    EXPECT_TRUE(result.Unreadable.empty());
    for (const CardFile& f : sd.Files) {
      EXPECT_TRUE(std::any_of(result.Files.begin(), result.Files.end(),
                              [&](const RecoveredFile& r) { return r.FBytes == f.Data; }))
          << f.Path << " whole";
      EXPECT_FALSE(FEngine.touchesUnreadable({{f.FirstSector * 512, f.Data.size()}})) << f.Path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadSectorScanTest,
    ::testing::Values(
        // One sector in the scan data of each photo, one in the sound, one in
        // free space near the card's end.
        FaultCase{"SingleSectors",
                  {{"DCIM/100CAMRA/IMG_0001.JPG", 180},
                   {"DCIM/100CAMRA/IMG_0002.JPG", 60},
                   {"DCIM/100CAMRA/IMG_0003.JPG", 20},
                   {"SOUND.WAV", 3000}},
                  1,
                  {78000}},
        // 1 MiB of the sound file, from its second MiB on.
        FaultCase{"OneMiB", {{"SOUND.WAV", 2100}}, 2048, {}}),
    [](const auto& i) { return std::string(i.param.Name); });

}  // namespace

}  // namespace BadSectorScanTestFile
