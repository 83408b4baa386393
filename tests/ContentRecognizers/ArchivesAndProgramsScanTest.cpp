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
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using TestKit::FoundFile;
using TestKit::ImageBuilder;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kSector = 512;

const char* const kARJ = "Archived by Tellmar";
const char* const kAr = "Unix ar Archive";
const char* const kPE = "Portable Executable";
const char* const kDWG = "AutoCAD Drawing";

struct Sample {
  const char* path;  // "samples/...", "fixtures/..." or "built/..."
  const char* contentType;
  FileInf::EFileType fileType;
};

const Sample kSamples[] = {
    {"fixtures/containers/stored.arj", kARJ, FileInf::ftARJ},
    {"fixtures/containers/dirs.arj", kARJ, FileInf::ftARJ},
    {"fixtures/containers/plain.a", kAr, FileInf::ftAR},
    {"fixtures/containers/tiny.deb", kAr, FileInf::ftDEB},
    {"samples/EXE.a", kAr, FileInf::ftAR},
    {"fixtures/executables/hello.exe", kPE, FileInf::ftEXE},
    {"fixtures/executables/lib.dll", kPE, FileInf::ftDLL},
    {"fixtures/executables/signed.exe", kPE, FileInf::ftEXE},
    {"samples/EXE.exe", kPE, FileInf::ftEXE},
    {"built/r12.dwg", kDWG, FileInf::ftDWG},
    {"built/r2000.dwg", kDWG, FileInf::ftDWG},
};

void put(Bytes& b, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

void putLE32(Bytes& b, std::size_t at, std::uint32_t v) {
  put(b, at, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
              static_cast<std::uint8_t>(v >> 24)});
}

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

Bytes sampleBytes(const Sample& s) {
  const std::string path(s.path);
  const std::string name = path.substr(path.find('/') + 1);
  if (path.rfind("built/", 0) == 0) return name == "r12.dwg" ? r12() : r2000();
  return TestKit::readFileBytes(path.rfind("samples/", 0) == 0 ? TestKit::samplePath(name) : TestKit::fixturePath(name));
}

std::uint64_t roundUpToSector(std::uint64_t v) { return (v + kSector - 1) / kSector * kSector; }

FoundFile expectedAt(const Sample& s, std::uint64_t at, std::uint64_t size) {
  return {s.contentType, s.fileType, {{at, at + size}}};
}

}  // namespace

TEST(ArchivesAndProgramsScan, FilesAtSectorStartsInRandomData) {
  ImageBuilder image(1u << 19);
  std::vector<FoundFile> expected;
  std::vector<Bytes> contents;
  std::uint64_t at = 3 * kSector;
  for (const Sample& s : kSamples) {
    const Bytes file = sampleBytes(s);
    image.place(at, file);
    expected.push_back(expectedAt(s, at, file.size()));
    contents.push_back(file);
    at = roundUpToSector(at + file.size()) + 3 * kSector;
  }
  ASSERT_LT(at, image.size());
  Utils::MemoryDataView view = image.view();

  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  EXPECT_EQ(outcome.files, expected);
  for (std::size_t i = 0; i < std::min(outcome.files.size(), contents.size()); ++i)
    EXPECT_EQ(image.bytesOf(outcome.files[i]), contents[i]) << kSamples[i].path;
}

TEST(ArchivesAndProgramsScan, FilesOfAFat32VolumeDeletedOrNot) {
  TestKit::FatImage volume;
  std::vector<std::string> names;
  for (std::size_t n = 0; n < std::size(kSamples); ++n) {
    names.push_back("F" + std::to_string(n) + ".BIN");
    ASSERT_TRUE(volume.add(names.back(), sampleBytes(kSamples[n])));
  }
  for (std::size_t n = 1; n < names.size(); n += 3) ASSERT_TRUE(volume.remove(names[n]));

  ImageBuilder image = ImageBuilder::fromBytes(volume.bytes());
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);

  std::vector<bool> matched(outcome.files.size(), false);
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.path);
    const Bytes expected = sampleBytes(s);
    const auto it = std::find_if(outcome.files.begin(), outcome.files.end(),
                                 [&](const FoundFile& f) { return image.bytesOf(f) == expected; });
    ASSERT_NE(it, outcome.files.end()) << "not found";
    EXPECT_EQ(it->contentType, s.contentType);
    EXPECT_EQ(it->fileType, s.fileType);
    matched[static_cast<std::size_t>(it - outcome.files.begin())] = true;
  }
  for (std::size_t i = 0; i < outcome.files.size(); ++i)
    if (!matched[i]) ADD_FAILURE() << "unexpected " << ::testing::PrintToString(outcome.files[i]);
}

TEST(ArchivesAndProgramsScan, TwoFilesBackToBack) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.path);
    const Bytes file = sampleBytes(s);
    ImageBuilder image(2 * roundUpToSector(file.size()) + 8 * kSector);
    const std::uint64_t a = 2 * kSector;
    const std::uint64_t b = roundUpToSector(a + file.size());
    image.place(a, file);
    image.place(b, file);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    EXPECT_EQ(outcome.files, (std::vector<FoundFile>{expectedAt(s, a, file.size()), expectedAt(s, b, file.size())}));
  }
}

TEST(ArchivesAndProgramsScan, FileEndingWithTheImage) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.path);
    const Bytes file = sampleBytes(s);
    const std::uint64_t at = 4 * kSector;
    ImageBuilder image(at + roundUpToSector(file.size()));
    image.place(at, file);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    EXPECT_EQ(outcome.files, std::vector<FoundFile>{expectedAt(s, at, file.size())});
  }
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
    const char* path;
    std::uint64_t kept;  // whole sectors
    const char* contentType;  // of what is delivered of it; null: nothing
    FileInf::EFileType fileType;
  };
  const Case cases[] = {
      {"fixtures/containers/tiny.deb", 512, kAr, FileInf::ftDEB},
      {"fixtures/executables/hello.exe", 8192, kPE, FileInf::ftEXE},
      {"fixtures/executables/lib.dll", 4096, kPE, FileInf::ftDLL},
      {"fixtures/containers/stored.arj", 1024, nullptr, FileInf::ftNotSet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " cut to " + std::to_string(c.kept));
    const Sample sample{c.path, c.contentType, c.fileType};
    Bytes file = sampleBytes(sample);
    file.resize(std::min<std::uint64_t>(file.size(), c.kept));
    constexpr std::uint64_t at = 16 * kSector;
    ImageBuilder image(at + c.kept);
    image.place(at, file);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    std::vector<FoundFile> expected;
    if (c.contentType != nullptr) expected.push_back(expectedAt(sample, at, c.kept));
    EXPECT_EQ(outcome.files, expected);
    if (!outcome.files.empty()) {
      EXPECT_EQ(image.bytesOf(outcome.files[0]), file);
    }
  }
}
