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
#include "TestKit/Fixtures.h"
#include "TestKit/ScanScenarios.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DocumentsAndArchivesScanTestFile {

using TestKit::KnownFile;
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

KnownFile file(const std::string& path, const char* type, FileInf::EFileType fileType) {
  return KnownFile{path, readFile(path), type, fileType};
}

std::vector<KnownFile> knownFiles() {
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

const TestKit::JudgedTypes kTheseTypes = {kOLE, kPDF, kZIP, kPSP, kAC3};

}  // namespace

TEST(DocumentsAndArchivesScan, FoundByteExactAtSectorStartsInRandomData) {
  TestKit::expectFoundAsLaid(knownFiles());
}

TEST(DocumentsAndArchivesScan, FilesOfAFat32VolumeDeletedOrNot) {
  TestKit::expectFoundOnFat32(knownFiles(), kTheseTypes);
}

TEST(DocumentsAndArchivesScan, TwoFilesBackToBack) {
  TestKit::expectEachTwiceBackToBack(knownFiles(), {.firstSector = 2});
}

TEST(DocumentsAndArchivesScan, FileCutByOrEndingWithTheEndOfTheImage) {
  struct Case {
    KnownFile file;
    std::uint64_t kept;  // whole sectors
    std::uint64_t delivered;  // 0: nothing
  };
  const Case cases[] = {
      // 108 whole frames of 128 bytes end with the image: the walk ends there.
      {file("audio/ac3-48000.ac3", kAC3, FileInf::ftAC3), 13824, 13824},
      {file("audio/ac3-32000.ac3", kAC3, FileInf::ftAC3), 20480, 20480},
      // Fewer than 100 frames left.
      {file("audio/ac3-48000.ac3", kAC3, FileInf::ftAC3), 12288, 0},
      // Cut in the central directory: up to where the parser's walk stopped.
      {file("archives/commented.zip", kZIP, FileInf::ftZIP), 7680, 7673},
      // Cut in a member: the members before it, which are whole.
      {file("archives/piped.zip", kZIP, FileInf::ftZIP), 4096, 1088},
      {file("samples/PDF.pdf", kPDF, FileInf::ftPDF), 8704, 0},  // the end marker is lost
      {file("samples/PSP.psp", kPSP, FileInf::ftPSP), 1536, 1536},
  };
  for (const Case& c : cases) {
    ASSERT_LE(c.kept, c.file.bytes.size()) << c.file.name;
    TestKit::expectCutByImageEnd(c.file, c.kept, c.delivered, kTheseTypes);
  }
}

TEST(DocumentsAndArchivesScan, FileEndingWithTheImage) {
  // The compound files and the AC-3 streams cut to whole frames fill the
  // image's last sector to its last byte.
  for (const KnownFile& file : knownFiles()) TestKit::expectEndingWithImage(file, kTheseTypes);
}

}  // namespace DocumentsAndArchivesScanTestFile
