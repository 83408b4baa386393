// Recall over every real sample: all of them laid at sector starts of random
// data, and each sample that the content scan finds must stay found at its
// place, with its type and its size. The register check (ContentTypeCorpus)
// proves one file per content type; this one keeps the other samples of the
// same types from being lost quietly (forty camera JPEGs, three TIFF-based
// raws, four ZIP-based documents ...). Why the others are not found, or not
// whole, is told per sample in bench/sample-recall.md
// (tools/audit-samples.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BlockIO/MemoryDataView.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/ScanScenarios.h"

namespace SampleRecallTestFile {

using TestKit::FoundFile;

namespace {

// Found whole (size 0), found with `size` bytes, or found and running on
// past its bytes (kRunsOn: sized until the next file, or cut short).
constexpr std::uint64_t kRunsOn = ~std::uint64_t{0};

struct Recall {
  const char* sample;
  FileInf::EFileType type;
  std::uint64_t size = 0;
};

const std::vector<Recall>& recalled() {
  static const std::vector<Recall> rows = {
      // Whole.
      {"AIFF.aif", FileInf::ftAIFF},
      {"ASF.wmv", FileInf::ftWMV},
      {"Apple.jpg", FileInf::ftExifJPEG},
      {"BMP.bmp", FileInf::ftBMP},
      {"Canon.jpg", FileInf::ftExifJPEG},
      {"Canon1DmkIII.jpg", FileInf::ftExifJPEG},
      {"CanonRaw.cr3", FileInf::ftCR3},
      {"CaptureOne.eip", FileInf::ftZIP},
      {"Casio.jpg", FileInf::ftExifJPEG},
      {"Casio2.jpg", FileInf::ftExifJPEG},
      {"CasioQVCI.jpg", FileInf::ftJFIFJPEG},
      {"DNG.dng", FileInf::ftDNG},
      {"EXE.a", FileInf::ftAR},
      {"EXE.exe", FileInf::ftEXE},
      {"ExifTool.tif", FileInf::ftTIFF},
      {"ExtendedXMP.jpg", FileInf::ftGenericJPEG},
      {"FLAC.ogg", FileInf::ftOGG},
      {"FLIR.jpg", FileInf::ftExifJPEG},
      {"Flash.flv", FileInf::ftFLV},
      {"FlashPix.ppt", FileInf::ftPPT},
      {"FujiFilm.jpg", FileInf::ftExifJPEG},
      {"FujiFilm.raf", FileInf::ftRAF},
      {"GE.jpg", FileInf::ftExifJPEG},
      {"GIF.gif", FileInf::ftGIF},
      {"GPS.jpg", FileInf::ftExifJPEG},
      {"GeoTiff.tif", FileInf::ftTIFF},
      {"GoPro.jpg", FileInf::ftExifJPEG},
      {"Google.jpg", FileInf::ftExifJPEG},
      {"ICO.ico", FileInf::ftICO},
      {"IPTC.jpg", FileInf::ftJFIFJPEG},
      {"InfiRay.jpg", FileInf::ftExifJPEG},
      {"JVC.jpg", FileInf::ftExifJPEG},
      {"JVC2.jpg", FileInf::ftExifJPEG},
      {"Kodak.jpg", FileInf::ftExifJPEG},
      {"MWG.jpg", FileInf::ftExifJPEG},
      {"MXF.mxf", FileInf::ftMXF},
      {"Minolta.jpg", FileInf::ftExifJPEG},
      {"Motorola.jpg", FileInf::ftExifJPEG},
      {"Nikon.jpg", FileInf::ftExifJPEG},
      {"Nikon.nef", FileInf::ftNEF},
      {"NikonD2Hs.jpg", FileInf::ftExifJPEG},
      {"NikonD70.jpg", FileInf::ftExifJPEG},
      {"OOXML.docx", FileInf::ftZIP},
      {"Olympus.jpg", FileInf::ftExifJPEG},
      {"Olympus2.jpg", FileInf::ftExifJPEG},
      {"OlympusE1.jpg", FileInf::ftExifJPEG},
      {"OpenDoc.ods", FileInf::ftZIP},
      {"Opus.opus", FileInf::ftOGG},
      {"PDF.pdf", FileInf::ftPDF},
      {"PDF2.pdf", FileInf::ftPDF},
      {"PNG.png", FileInf::ftPNG},
      {"PSP.psp", FileInf::ftPSP},
      {"Panasonic.jpg", FileInf::ftExifJPEG},
      {"Pentax.jpg", FileInf::ftExifJPEG},
      {"QuickTime.heic", FileInf::ftHEIC},  // its thumbnail in a second mdat
      {"QuickTime.m4a", FileInf::ftM4A},
      {"QuickTime.mov", FileInf::ftMOV},
      {"RIFF.webp", FileInf::ftWEBP},
      {"RTF.rtf", FileInf::ftRTF},
      {"Ricoh.jpg", FileInf::ftExifJPEG},
      {"Ricoh2.jpg", FileInf::ftExifJPEG},
      {"Sanyo.jpg", FileInf::ftExifJPEG},
      {"Sigma.jpg", FileInf::ftExifJPEG},
      {"Sigma.x3f", FileInf::ftX3F},
      {"SigmaDP2.x3f", FileInf::ftX3F},
      {"Sony.jpg", FileInf::ftExifJPEG},
      {"Unknown.jpg", FileInf::ftExifJPEG},
      {"XMP.jpg", FileInf::ftExifJPEG},
      {"iWork.numbers", FileInf::ftZIP},
      // Found, but not whole: the bytes behind these belong to nothing that
      // their type's rules take.
      {"CanonRaw.cr2", FileInf::ftCR2, 8706},  // text behind the last strip that no structure holds
      {"ExifTool.jpg", FileInf::ftMPO, 25509},  // ends at its "cbipcbbl" trailer; an MIE trailer follows
      {"PhaseOne.iiq", FileInf::ftTIFF, 3363},  // a pad byte behind the last strip
      {"PhotoMechanic.jpg", FileInf::ftGenericJPEG, 3342},  // generic JPEG: ends at its end-of-image marker
      {"Photoshop.psd", FileInf::ftPSD, 17294},  // text behind the document that no section holds
      {"Real.rm", FileInf::ftRMA, 756},  // an "RMMD" chunk ends the chunk walk
      // Found and running on: sized until the next file, or cut short (their
      // headers give more bytes than the sample holds).
      {"Font.afm", FileInf::ftAFM, kRunsOn},
      {"Font.pfa", FileInf::ftPFB, kRunsOn},
      {"LNK.lnk", FileInf::ftLNK, kRunsOn},
      {"LNK.url", FileInf::ftURL, kRunsOn},
      {"Minolta.mrw", FileInf::ftMRW, kRunsOn},
      {"Panasonic.rw2", FileInf::ftRW2, kRunsOn},
      {"Pentax.avi", FileInf::ftAVI, kRunsOn},
      {"RIFF.avi", FileInf::ftAVI, kRunsOn},
      {"Real.ra", FileInf::ftRA, kRunsOn},
      {"Red.r3d", FileInf::ftR3D, kRunsOn},
      {"Vorbis.ogg", FileInf::ftOGG, kRunsOn},
  };
  return rows;
}

std::vector<std::string> allSamples() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(TestKit::samplePath("")))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(SampleRecall, EverySampleFoundBeforeIsFoundAtItsPlaceWithItsTypeAndSize) {
  ASSERT_TRUE(std::filesystem::is_directory(TestKit::samplePath(""))) << "missing " << TestKit::samplePath("");
  const std::vector<std::string> names = allSamples();
  ASSERT_GE(names.size(), recalled().size());
  std::vector<TestKit::KnownFile> files;
  for (const std::string& name : names)
    files.push_back({.name = name, .bytes = TestKit::readFileBytes(TestKit::samplePath(name)), .contentType = ""});
  constexpr std::uint64_t first = 3 * TestKit::kScanSector;
  constexpr std::uint64_t gapSectors = 3;
  TestKit::ImageBuilder image(TestKit::sectorStartsImageSize(files, first, gapSectors), 20261215);
  const std::vector<std::uint64_t> at = TestKit::layAtSectorStarts(image, files, first, gapSectors);
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  ASSERT_EQ(outcome.result, ErrorCodes::resOK);

  std::map<std::uint64_t, const FoundFile*> startingAt;
  for (const FoundFile& f : outcome.files) startingAt.emplace(f.begin(), &f);
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < names.size(); ++i) index[names[i]] = i;
  for (const Recall& row : recalled()) {
    SCOPED_TRACE(row.sample);
    const auto known = index.find(row.sample);
    if (known == index.end()) {
      ADD_FAILURE() << "no such sample in " << TestKit::samplePath("");
      continue;
    }
    const TestKit::KnownFile& file = files[known->second];
    const auto found = startingAt.find(at[known->second]);
    if (found == startingAt.end()) {
      ADD_FAILURE() << "not found";
      continue;
    }
    const FoundFile& f = *found->second;
    EXPECT_EQ(f.fileType, row.type) << FileInf::fileTypeName(f.fileType);
    EXPECT_EQ(f.extents.size(), 1u);
    if (row.size == kRunsOn) {
      EXPECT_GT(f.size(), file.bytes.size());
      continue;
    }
    const std::uint64_t size = row.size == 0 ? file.bytes.size() : row.size;
    EXPECT_EQ(f.size(), size);
    const std::vector<std::uint8_t> delivered = image.bytesOf(f);
    if (delivered.size() <= file.bytes.size()) {
      EXPECT_TRUE(std::equal(delivered.begin(), delivered.end(), file.bytes.begin())) << "other bytes than the sample's";
    }
  }
}

}  // namespace SampleRecallTestFile
