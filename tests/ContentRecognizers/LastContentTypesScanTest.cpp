// The content scan with every registered type over real and hand-built files
// of the last recognizers: transport streams (ffmpeg, 188-, 192- and 204-byte
// packets), PNG (the shared sample, ImageMagick with text chunks and
// interlaced), RTF (the sample, pandoc), Foveon X3F, the "IIII" block of the
// Phase One sample, MXF (the sample, ffmpeg), a stored RAR 4 archive (checked
// with bsdtar), and Magic Lantern Video and Kodak DC2 built here: at sector
// starts in random data, on a FAT32 volume (some deleted), back to back and
// at the end of the image.
#include "BlockIO/MemoryDataView.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/LastTypesBytes.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/RunTool.h"
#include "TestKit/ScanScenarios.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using TestKit::FoundFile;
using TestKit::ImageBuilder;
using TestKit::KnownFile;
using TestKit::roundUpToSector;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kSector = 512;

Bytes sample(const std::string& name) { return TestKit::readFileBytes(TestKit::samplePath(name)); }
Bytes fixture(const std::string& name) { return TestKit::readFileBytes(TestKit::fixturePath(name)); }

Bytes payload(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + seed + (i >> 7));
  return b;
}

Bytes storedArchive() {
  return TestKit::storedRar4({{"harbour.txt", payload(900, 3)}, {"boats.bin", payload(700, 9)}});
}

// The Phase One sample is a TIFF whose raw block ("IIII") begins at byte 8;
// that block's directory ends it 2560 bytes later.
Bytes phaseOneBlock() {
  const Bytes iiq = sample("PhaseOne.iiq");
  return Bytes(iiq.begin() + 8, iiq.begin() + 8 + 2560);
}

std::vector<KnownFile> knownFiles() {
  const Bytes pandoc = fixture("recognizers/pandoc.rtf");
  return {
      {"mpeg2.ts", fixture("streams/mpeg2.ts"), "MPEG Transport Stream", FileInf::ftMTS},
      {"mpeg2.m2ts", fixture("streams/mpeg2.m2ts"), "MPEG Transport Stream", FileInf::ftMTS},
      {"mpeg2-204.ts", fixture("streams/mpeg2-204.ts"), "MPEG Transport Stream", FileInf::ftMTS},
      {"PNG.png", sample("PNG.png"), "Portable Network Graphics", FileInf::ftPNG},
      {"text.png", fixture("recognizers/text.png"), "Portable Network Graphics", FileInf::ftPNG},
      {"interlaced.png", fixture("recognizers/interlaced.png"), "Portable Network Graphics", FileInf::ftPNG},
      {"RTF.rtf", sample("RTF.rtf"), "Rich Text Format", FileInf::ftRTF},
      // pandoc ends the document with a line feed behind the last brace.
      {"pandoc.rtf", pandoc, "Rich Text Format", FileInf::ftRTF, pandoc.size() - 1},
      {"Sigma.x3f", sample("Sigma.x3f"), "Foveon X3F", FileInf::ftX3F},
      {"SigmaDP2.x3f", sample("SigmaDP2.x3f"), "Foveon X3F", FileInf::ftX3F},
      {"PhaseOne IIII block", phaseOneBlock(), "Phase One Raw", FileInf::ftPhaseOneRawTIF},
      {"MXF.mxf", sample("MXF.mxf"), "MXF Video", FileInf::ftMXF},
      {"pal.mxf", fixture("streams/pal.mxf"), "MXF Video", FileInf::ftMXF},
      {"stored.rar", storedArchive(), "Roshal Archive", FileInf::ftRAR},
      {"frames.mlv", TestKit::magicLanternVideo(6, 400), "MagicLantern", FileInf::ftMLV},
      {"picture.dc2", TestKit::kodakDC2(3000), "Kodak DC2", FileInf::ftDC2},
  };
}

FoundFile whole(const KnownFile& f, std::uint64_t at) { return {f.contentType, f.fileType, {{at, at + f.found()}}}; }

}  // namespace

TEST(LastContentTypesScan, StoredArchiveIsOneThatBsdtarLists) {
  TestKit::TempDir dir;
  const Bytes rar = storedArchive();
  const std::string path = dir.path() + "/stored.rar";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(rar.data()), static_cast<std::streamsize>(rar.size()));
  std::string listing;
  ASSERT_EQ(TestKit::runToolWithIO({"bsdtar", "-tf", path}, "", listing), 0) << "bsdtar (libarchive-tools) refused it";
  EXPECT_EQ(listing, "harbour.txt\nboats.bin\n");
}

TEST(LastContentTypesScan, FilesAtSectorStartsInRandomData) {
  const std::vector<KnownFile> files = knownFiles();
  ImageBuilder image(1u << 20);
  ASSERT_LT(TestKit::sectorStartsImageSize(files, 3 * kSector, 3, 0), image.size());
  const std::vector<std::uint64_t> at = TestKit::layAtSectorStarts(image, files, 3 * kSector, 3);
  std::vector<FoundFile> expected;
  for (std::size_t i = 0; i < files.size(); ++i) expected.push_back(TestKit::foundAt(files[i], at[i]));
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  EXPECT_EQ(outcome.files, expected);
  for (std::size_t i = 0; i < std::min(outcome.files.size(), files.size()); ++i)
    EXPECT_TRUE(TestKit::sameContent(image.bytesOf(outcome.files[i]), files[i])) << files[i].name;
}

TEST(LastContentTypesScan, FilesOfAFat32VolumeDeletedOrNot) {
  const std::vector<KnownFile> files = knownFiles();
  const ImageBuilder image = TestKit::fat32VolumeWith(files);
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  const std::vector<bool> matched = TestKit::expectEachFoundByContent(image, outcome.files, files);
  for (std::size_t i = 0; i < outcome.files.size(); ++i)
    if (!matched[i]) ADD_FAILURE() << "unexpected " << ::testing::PrintToString(outcome.files[i]);
}

// The second copy at the first sector start behind the first, zeros between.
TEST(LastContentTypesScan, TwoFilesBackToBack) {
  for (const KnownFile& f : knownFiles()) {
    SCOPED_TRACE(f.name);
    ImageBuilder image = ImageBuilder::zeros(2 * roundUpToSector(f.bytes.size()) + 8 * kSector);
    const std::uint64_t a = 2 * kSector;
    const std::uint64_t b = roundUpToSector(a + f.bytes.size());
    image.place(a, f.bytes);
    image.place(b, f.bytes);
    Utils::MemoryDataView view = image.view();
    // A stream that fills whole sectors leaves no gap: the second one's
    // packets go on in the first one's rhythm, and the two are one stream.
    const bool oneStream = f.fileType == FileInf::ftMTS && f.bytes.size() % kSector == 0;
    const std::vector<FoundFile> expected =
        oneStream ? std::vector<FoundFile>{{f.contentType, f.fileType, {{a, b + f.bytes.size()}}}}
                  : std::vector<FoundFile>{whole(f, a), whole(f, b)};
    EXPECT_EQ(TestKit::scanView(view).files, expected);
  }
}

// A file that ends with the image is found whole (the image's last sector is
// filled up with random data behind it). Cut by the end of the image at a
// sector boundary, whatever is delivered lies inside the image and starts at
// the file: a stream is counted to its last whole packet, an unterminated
// RTF document up to the cut.
TEST(LastContentTypesScan, FileAtOrCutByTheEndOfTheImage) {
  for (const KnownFile& f : knownFiles()) {
    const std::uint64_t cut = (f.found() - 1) / kSector * kSector;
    for (const std::uint64_t kept : {f.found(), cut}) {
      SCOPED_TRACE(f.name + " cut to " + std::to_string(kept));
      constexpr std::uint64_t at = 16 * kSector;
      ImageBuilder image(at + kept);
      image.place(at, Bytes(f.bytes.begin(), f.bytes.begin() + static_cast<std::ptrdiff_t>(kept)));
      Utils::MemoryDataView view = image.view();
      const TestKit::ScanOutcome outcome = TestKit::scanView(view);
      EXPECT_EQ(outcome.result, ErrorCodes::resOK);
      if (kept == f.found()) {
        EXPECT_EQ(outcome.files, std::vector<FoundFile>{whole(f, at)});
        continue;
      }
      for (const FoundFile& found : outcome.files) {
        EXPECT_EQ(found.begin(), at);
        EXPECT_LE(found.extents.back().second, at + kept);
      }
      // A packet whose sync byte lies inside the image counts; the file is
      // delivered up to the image's end.
      if (f.fileType == FileInf::ftMTS || f.fileType == FileInf::ftRTF) {
        EXPECT_EQ(outcome.files, (std::vector<FoundFile>{{f.contentType, f.fileType, {{at, at + kept}}}}));
      }
    }
  }
}
