// The content scan with every registered type over real compound files,
// PDFs, ZIP archives, Paint Shop Pro pictures and AC-3 streams: at sector
// starts in random data, stored (some deleted) on a FAT32 volume, back to
// back, cut by the end of the image and ending with it. Every file must come
// back byte for byte.
//
// Files: the shared samples FlashPix.ppt, PDF.pdf, PDF2.pdf, PostScript.eps
// (given back the end marker it was trimmed of), OOXML.docx, OpenDoc.ods and
// PSP.psp; gsf, ghostscript, zip, jar, msibuild and ffmpeg files from
// tools/fixtures/make-container-fixtures.sh, make-archive-fixtures.sh and
// make-audio-fixtures.sh.
#include "BlockIO/MemoryDataView.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/ScanScenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using TestKit::FoundFile;
using TestKit::ImageBuilder;
using TestKit::KnownFile;
using TestKit::kScanSector;
using Bytes = std::vector<std::uint8_t>;

namespace {

const char* const kOLE = "Microsoft OLE Stream";
const char* const kPDF = "Portable Document Format";
const char* const kZIP = "ZIP Archive";
const char* const kPSP = "Paint Shop Pro Image";
const char* const kAC3 = "Dolby Digital";

Bytes readFile(const std::string& path) {
  return TestKit::readFileBytes(path.rfind("samples/", 0) == 0 ? TestKit::samplePath(path.substr(8))
                                                               : TestKit::fixturePath(path));
}

Bytes completedEps() {
  Bytes eps = readFile("samples/PostScript.eps");
  for (char c : std::string("\r%%EOF\r")) eps.push_back(static_cast<std::uint8_t>(c));
  return eps;
}

std::vector<KnownFile> knownFiles() {
  const auto file = [](const std::string& path, const char* type, FileInf::EFileType fileType) {
    return KnownFile{path, readFile(path), type, fileType};
  };
  return {
      file("samples/FlashPix.ppt", kOLE, FileInf::ftPPT),
      file("containers/plain.ole", kOLE, FileInf::ftOLEStream),
      file("containers/template.dot", kOLE, FileInf::ftDOT),
      file("archives/installer.msi", kOLE, FileInf::ftOLEStream),
      file("samples/PDF.pdf", kPDF, FileInf::ftPDF),
      file("samples/PDF2.pdf", kPDF, FileInf::ftPDF),
      file("containers/updated.pdf", kPDF, FileInf::ftPDF),
      KnownFile{"PostScript.eps completed", completedEps(), kPDF, FileInf::ftEPS},
      file("samples/OOXML.docx", kZIP, FileInf::ftZIP),
      file("samples/OpenDoc.ods", kZIP, FileInf::ftZIP),
      file("archives/commented.zip", kZIP, FileInf::ftZIP),
      file("archives/piped.zip", kZIP, FileInf::ftZIP),
      file("archives/app.jar", kZIP, FileInf::ftZIP),
      file("samples/PSP.psp", kPSP, FileInf::ftPSP),
      file("audio/ac3-48000.ac3", kAC3, FileInf::ftAC3),
      file("audio/ac3-44100.ac3", kAC3, FileInf::ftAC3),
      file("audio/ac3-32000.ac3", kAC3, FileInf::ftAC3),
  };
}

bool ofTheseTypes(const FoundFile& f) {
  for (const char* type : {kOLE, kPDF, kZIP, kPSP, kAC3})
    if (f.contentType == type) return true;
  return false;
}

}  // namespace

TEST(DocumentsAndArchivesScan, FoundByteExactAtSectorStartsInRandomData) {
  const std::vector<KnownFile> files = knownFiles();
  ImageBuilder image(TestKit::sectorStartsImageSize(files, 3 * kScanSector, 3));
  const std::vector<std::uint64_t> at = TestKit::layAtSectorStarts(image, files, 3 * kScanSector, 3);
  std::vector<FoundFile> expected;
  for (std::size_t i = 0; i < files.size(); ++i) expected.push_back(TestKit::foundAt(files[i], at[i]));

  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  EXPECT_EQ(outcome.files, expected);
  for (std::size_t i = 0; i < std::min(outcome.files.size(), files.size()); ++i)
    EXPECT_TRUE(TestKit::sameContent(image.bytesOf(outcome.files[i]), files[i])) << files[i].name;
}

TEST(DocumentsAndArchivesScan, FilesOfAFat32VolumeDeletedOrNot) {
  const std::vector<KnownFile> files = knownFiles();
  const ImageBuilder image = TestKit::fat32VolumeWith(files);
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  const std::vector<bool> matched = TestKit::expectEachFoundByContent(image, outcome.files, files);
  for (std::size_t i = 0; i < outcome.files.size(); ++i)
    if (!matched[i] && ofTheseTypes(outcome.files[i]))
      ADD_FAILURE() << "unexpected " << ::testing::PrintToString(outcome.files[i]);
}

TEST(DocumentsAndArchivesScan, TwoFilesBackToBack) {
  // The second copy begins at the first sector start behind the first.
  for (const KnownFile& file : knownFiles()) {
    SCOPED_TRACE(file.name);
    const std::vector<KnownFile> pair{file, file};
    ImageBuilder image(TestKit::sectorStartsImageSize(pair, 2 * kScanSector, 0));
    const std::vector<std::uint64_t> at = TestKit::layAtSectorStarts(image, pair, 2 * kScanSector, 0);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    EXPECT_EQ(outcome.files, (std::vector<FoundFile>{TestKit::foundAt(file, at[0]), TestKit::foundAt(file, at[1])}));
  }
}

TEST(DocumentsAndArchivesScan, FileCutByOrEndingWithTheEndOfTheImage) {
  struct Case {
    const char* path;
    std::uint64_t kept;  // whole sectors
    std::uint64_t delivered;  // 0: nothing
  };
  const Case cases[] = {
      // 108 whole frames of 128 bytes end with the image: the walk ends there.
      {"audio/ac3-48000.ac3", 13824, 13824},
      {"audio/ac3-32000.ac3", 20480, 20480},
      // Fewer than 100 frames left.
      {"audio/ac3-48000.ac3", 12288, 0},
      // Cut in the central directory: up to where the parser's walk stopped.
      {"archives/commented.zip", 7680, 7673},
      // Cut in a member: the members before it, which are whole.
      {"archives/piped.zip", 4096, 1088},
      {"samples/PDF.pdf", 8704, 0},  // the end marker is lost
      {"samples/PSP.psp", 1536, 1536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " cut to " + std::to_string(c.kept));
    const Bytes file = readFile(c.path);
    ASSERT_LE(c.kept, file.size());
    constexpr std::uint64_t at = 16 * kScanSector;
    ImageBuilder image(at + c.kept);
    image.place(at, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(c.kept)));
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    std::vector<FoundFile> found;
    for (const FoundFile& f : outcome.files)
      if (ofTheseTypes(f)) found.push_back(f);
    if (c.delivered == 0) {
      EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
    } else {
      ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(found);
      EXPECT_EQ(found[0].extents, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{at, at + c.delivered}}));
    }
  }
}

TEST(DocumentsAndArchivesScan, FileEndingWithTheImage) {
  // The file's last sector is the image's last sector; the compound files
  // and the AC-3 streams cut to whole frames fill it to its last byte.
  for (const KnownFile& file : knownFiles()) {
    SCOPED_TRACE(file.name);
    constexpr std::uint64_t at = 4 * kScanSector;
    ImageBuilder image(at + TestKit::roundUpToSector(file.bytes.size()));
    image.place(at, file.bytes);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    std::vector<FoundFile> found;
    for (const FoundFile& f : outcome.files)
      if (ofTheseTypes(f)) found.push_back(f);
    EXPECT_EQ(found, std::vector<FoundFile>{TestKit::foundAt(file, at)});
  }
}
