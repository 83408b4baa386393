// The content scan with every registered type over ARJ and ar archives,
// Debian packages, Windows programs and AutoCAD drawings: laid at sector
// starts in random data, stored (some deleted) on a FAT32 volume, back to
// back, ending with the image and cut by its end. Every file must come back
// byte for byte.
//
// Files: made by tools/fixtures/make-arj-ar-pe-fixtures.sh (arj, ar, dpkg-deb,
// the MinGW-w64 compiler, osslsigncode), the shared samples EXE.a and
// EXE.exe, and drawings built here from the format's header tables (no free
// tool writes DWG files).
#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/ScanScenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ArchivesAndProgramsScanTestFile {

using TestKit::FoundFile;
using TestKit::ImageBuilder;
using TestKit::KnownFile;
using TestKit::roundUpToSector;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kSector = 512;

const char* const kARJ = "Archived by Tellmar";
const char* const kAr = "Unix ar Archive";
const char* const kPE = "Portable Executable";
const char* const kDWG = "AutoCAD Drawing";

void put(Bytes& b, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

using TestKit::putLE32;

// Bytes that are no signature of any type.
Bytes filler(std::size_t size) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return b;
}

// AC1009: the length is the u32 at 36 plus 186.
Bytes r12() {
  Bytes b = filler(1186);
  put(b, 0, {'A', 'C', '1', '0', '0', '9'});
  putLE32(b, 36, 1000);
  return b;
}

// AC1015: two sections up to 0x900, the preview image at 0x400 (inside
// them), the second file header from 0x900 with its end sentinel at 0xA00.
Bytes r2000() {
  Bytes b = filler(0xA10);
  put(b, 0, {'A', 'C', '1', '0', '1', '5'});
  putLE32(b, 13, 0x400);
  putLE32(b, 21, 2);
  b[25] = 0;
  putLE32(b, 26, 0x100);
  putLE32(b, 30, 0x300);
  b[34] = 1;
  putLE32(b, 35, 0x400);
  putLE32(b, 39, 0x500);
  put(b, 0x400, {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28, 0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B});
  put(b, 0x900, {0xD4, 0x7B, 0x21, 0xCE, 0x28, 0x93, 0x9F, 0xBF, 0x53, 0x24, 0x40, 0x09, 0x12, 0x3C, 0xAA, 0x01});
  put(b, 0xA00, {0x2B, 0x84, 0xDE, 0x31, 0xD7, 0x6C, 0x60, 0x40, 0xAC, 0xDB, 0xBF, 0xF6, 0xED, 0xC3, 0x55, 0xFE});
  return b;
}

// `path`: "samples/...", "fixtures/..." or "built/...".
KnownFile sample(const std::string& path, const char* contentType, FileInf::EFileType fileType) {
  const std::string name = path.substr(path.find('/') + 1);
  Bytes bytes = path.rfind("built/", 0) == 0 ? (name == "r12.dwg" ? r12() : r2000())
                : TestKit::readFileBytes(path.rfind("samples/", 0) == 0 ? TestKit::samplePath(name)
                                                                        : TestKit::fixturePath(name));
  return {path, std::move(bytes), contentType, fileType};
}

std::vector<KnownFile> knownSamples() {
  return {
      sample("fixtures/containers/stored.arj", kARJ, FileInf::ftARJ),
      sample("fixtures/containers/dirs.arj", kARJ, FileInf::ftARJ),
      sample("fixtures/containers/plain.a", kAr, FileInf::ftAR),
      sample("fixtures/containers/tiny.deb", kAr, FileInf::ftDEB),
      sample("samples/EXE.a", kAr, FileInf::ftAR),
      sample("fixtures/executables/hello.exe", kPE, FileInf::ftEXE),
      sample("fixtures/executables/lib.dll", kPE, FileInf::ftDLL),
      sample("fixtures/executables/signed.exe", kPE, FileInf::ftEXE),
      sample("samples/EXE.exe", kPE, FileInf::ftEXE),
      sample("built/r12.dwg", kDWG, FileInf::ftDWG),
      sample("built/r2000.dwg", kDWG, FileInf::ftDWG),
  };
}

}  // namespace

TEST(ArchivesAndProgramsScan, FilesAtSectorStartsInRandomData) {
  TestKit::expectFoundAsLaid(knownSamples(), {.imageSize = 1u << 19});
}

TEST(ArchivesAndProgramsScan, FilesOfAFat32VolumeDeletedOrNot) {
  TestKit::expectFoundOnFat32(knownSamples());
}

TEST(ArchivesAndProgramsScan, TwoFilesBackToBack) {
  TestKit::expectEachTwiceBackToBack(knownSamples(), {.firstSector = 2, .slackSectors = 6});
}

TEST(ArchivesAndProgramsScan, FileEndingWithTheImage) {
  for (const KnownFile& file : knownSamples()) TestKit::expectEndingWithImage(file);
}

// An ar archive whose last member ends 20 bytes before the end of the device:
// no room for another member header there, and the archive is still found.
TEST(ArchivesAndProgramsScan, ArArchiveEndingNearTheDeviceEnd) {
  Bytes archive = TestKit::readFileBytes(TestKit::fixturePath("containers/plain.a"));
  // One more member, "pad/", whose data fills the sector up to 20 bytes.
  const std::size_t data = kSector - 20 - (archive.size() % kSector) - 60;
  std::string header = "pad/            0           0     0     644     " + std::to_string(data);
  header.resize(58, ' ');
  header += "`\n";
  archive.insert(archive.end(), header.begin(), header.end());
  archive.resize(archive.size() + data, 'p');
  ASSERT_EQ(archive.size() % kSector, kSector - 20);

  const std::uint64_t at = 2 * kSector;
  ImageBuilder image(at + roundUpToSector(archive.size()));
  image.place(at, archive);
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  ASSERT_EQ(outcome.files, (std::vector<FoundFile>{{kAr, FileInf::ftAR, {{at, at + archive.size()}}}}));
  EXPECT_EQ(image.bytesOf(outcome.files[0]), archive);
}

TEST(ArchivesAndProgramsScan, FileCutByTheEndOfTheImage) {
  // Archives and programs whose walk reaches past the end are delivered as
  // far as the image goes; an ARJ archive whose headers run out is not.
  struct Case {
    KnownFile file;
    std::uint64_t kept;  // whole sectors
    bool delivered;  // up to the image's end; or nothing
  };
  const Case cases[] = {
      {sample("fixtures/containers/tiny.deb", kAr, FileInf::ftDEB), 512, true},
      {sample("fixtures/executables/hello.exe", kPE, FileInf::ftEXE), 8192, true},
      {sample("fixtures/executables/lib.dll", kPE, FileInf::ftDLL), 4096, true},
      {sample("fixtures/containers/stored.arj", kARJ, FileInf::ftARJ), 1024, false},
  };
  for (const Case& c : cases) TestKit::expectCutByImageEnd(c.file, c.kept, c.delivered ? c.kept : 0);
}

}  // namespace ArchivesAndProgramsScanTestFile
