// The content scan with every registered type over real and hand-built files
// of the last recognizers: transport streams (ffmpeg, 188-, 192- and 204-byte
// packets), PNG (the shared sample, ImageMagick with text chunks and
// interlaced), RTF (the sample, pandoc), Foveon X3F, the "IIII" block of the
// Phase One sample, MXF (the sample, ffmpeg), a stored RAR 4 archive (checked
// with bsdtar), and Magic Lantern Video and Kodak DC2 built here: at sector
// starts in random data, on a FAT32 volume (some deleted), back to back and
// at the end of the image.
#include "TestKit/Fixtures.h"
#include "TestKit/LastTypesBytes.h"
#include "TestKit/RunTool.h"
#include "TestKit/ScanScenarios.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace LastContentTypesScanTestFile {

using TestKit::FoundFile;
using TestKit::KnownFile;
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
  TestKit::expectFoundAsLaid(knownFiles(), {.imageSize = 1u << 20});
}

TEST(LastContentTypesScan, FilesOfAFat32VolumeDeletedOrNot) {
  TestKit::expectFoundOnFat32(knownFiles());
}

// The second copy at the first sector start behind the first, zeros between.
TEST(LastContentTypesScan, TwoFilesBackToBack) {
  const TestKit::Layout twice{.firstSector = 2, .gapSectors = 0, .slackSectors = 6, .zeros = true};
  for (const KnownFile& f : knownFiles()) {
    // A stream that fills whole sectors leaves no gap: the second one's
    // packets go on in the first one's rhythm, and the two are one stream.
    const bool oneStream = f.fileType == FileInf::ftMTS && f.bytes.size() % kSector == 0;
    if (!oneStream) {
      TestKit::expectEachTwiceBackToBack({f}, twice);
      continue;
    }
    SCOPED_TRACE(f.name + " twice");
    const TestKit::ScannedImage scanned = TestKit::scanLaidOut({f, f}, twice);
    EXPECT_EQ(scanned.outcome.files,
              (std::vector<FoundFile>{{f.contentType, f.fileType, {{scanned.at[0], scanned.at[1] + f.bytes.size()}}}}));
  }
}

// A file that ends with the image is found whole (the image's last sector is
// filled up with random data behind it). Cut by the end of the image at a
// sector boundary, whatever is delivered lies inside the image and starts at
// the file: a stream is counted to its last whole packet, an unterminated
// RTF document up to the cut.
TEST(LastContentTypesScan, FileAtOrCutByTheEndOfTheImage) {
  for (const KnownFile& f : knownFiles()) {
    TestKit::expectCutByImageEnd(f, f.found(), f.found());
    const std::uint64_t cut = (f.found() - 1) / kSector * kSector;
    // A packet whose sync byte lies inside the image counts; the file is
    // delivered up to the image's end.
    if (f.fileType == FileInf::ftMTS || f.fileType == FileInf::ftRTF) {
      TestKit::expectCutByImageEnd(f, cut, cut);
      continue;
    }
    SCOPED_TRACE(f.name + " cut to " + std::to_string(cut));
    const TestKit::ScannedImage scanned = TestKit::scanCutByImageEnd(f, cut);
    for (const FoundFile& found : scanned.outcome.files) {
      EXPECT_EQ(found.begin(), scanned.at[0]);
      EXPECT_LE(found.extents.back().second, scanned.at[0] + cut);
    }
  }
}

}  // namespace LastContentTypesScanTestFile
