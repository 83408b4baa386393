// The ARJ, ar, PE and DWG recognizers over single candidates: what each
// claims, types and refuses.
#include "BlockIO/MemoryDataView.h"
#include "ContentRecognizers/ContentRecognizerArchiverTellmar.h"
#include "ContentRecognizers/ContentRecognizerAutocadDrawing.h"
#include "ContentRecognizers/ContentRecognizerPortableExecutable.h"
#include "ContentRecognizers/ContentRecognizerUnixArchive.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ArchiveRecognizersTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

using TestKit::putLE32;

// "MZ", "PE\0\0" at 128 (unless `pe` is false), an executable image with one
// section of raw data [1024, 1024 + 4096) (or PointerToRawData 0).
Bytes program(std::uint16_t characteristics, bool pe = true, std::uint32_t pointer = 1024) {
  Bytes b(8192, 0);
  b[0] = 'M';
  b[1] = 'Z';
  putLE32(b, 60, 128);
  if (pe) {
    b[128] = 'P';
    b[129] = 'E';
  }
  b[134] = 1;
  b[150] = static_cast<std::uint8_t>(characteristics);
  b[151] = static_cast<std::uint8_t>(characteristics >> 8);
  putLE32(b, 152 + 16, 4096);
  putLE32(b, 152 + 20, pointer);
  return b;
}

// AC1015 whose preview image lies after its only section and lacks its end
// sentinel: measured only in part.
Bytes drawingWithoutImageEnd() {
  Bytes b(2048, 0);
  const std::string version = "AC1015";
  std::copy(version.begin(), version.end(), b.begin());
  putLE32(b, 13, 0x400);
  putLE32(b, 21, 1);
  putLE32(b, 26, 0x100);
  putLE32(b, 30, 0x100);
  const std::uint8_t start[] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28, 0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
  std::copy(start, start + 16, b.begin() + 0x400);
  putLE32(b, 0x410, 0x100);
  return b;
}

Bytes text(const std::string& s, std::size_t size) {
  Bytes b(s.begin(), s.end());
  b.resize(size, 0);
  return b;
}

struct Case {
  const char* name;
  TestKit::RecognizerFactory create;
  Bytes bytes;
  bool validated;
  std::vector<TestKit::FoundFile> files;
};

class ArchiveRecognizers : public ::testing::TestWithParam<Case> {};

TEST_P(ArchiveRecognizers, ClaimsOnlyWholeFiles) {
  const Case& c = GetParam();
  Utils::MemoryDataView view(c.bytes, 512);
  const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(c.create, view);
  EXPECT_FALSE(outcome.dataAccessError);
  EXPECT_EQ(outcome.validated, c.validated);
  EXPECT_EQ(outcome.files, c.files);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Candidates, ArchiveRecognizers, ::testing::Values(
    Case{"Program", &ContentRecognizerPortableExecutable::create, program(0x0102), true,
         {{"Portable Executable", FileInf::ftEXE, {{0, 5120}}}}},
    Case{"Library", &ContentRecognizerPortableExecutable::create, program(0x2102), true,
         {{"Portable Executable", FileInf::ftDLL, {{0, 5120}}}}},
    // An MS-DOS program: "MZ" without "PE" at e_lfanew.
    Case{"MsDosProgram", &ContentRecognizerPortableExecutable::create, program(0x0102, false), false, {}},
    Case{"NotAnImage", &ContentRecognizerPortableExecutable::create, program(0x2000), false, {}},
    Case{"NoSectionData", &ContentRecognizerPortableExecutable::create, program(0x0102, true, 0), false, {}},
    Case{"LfanewPastTheView", &ContentRecognizerPortableExecutable::create, text("MZ", 64), false, {}},
    Case{"DrawingMeasuredInPart", &ContentRecognizerAutocadDrawing::create, drawingWithoutImageEnd(), true, {}},
    Case{"OtherDrawingVersion", &ContentRecognizerAutocadDrawing::create, text("AC1024", 1024), true, {}},
    Case{"ArMagicAlone", &ContentRecognizerUnixArchive::create, text("!<arch>\n", 512), true, {}},
    Case{"NotArj", &ContentRecognizerArchiverTellmar::create, text("\x60\xEA\x28", 1024), false, {}}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

TEST(ArchiveRecognizersTest, DebianPackageTyped) {
  const Bytes deb = TestKit::readFileBytes(TestKit::fixturePath("containers/tiny.deb"));
  Bytes padded = deb;
  padded.resize(1024, 0);
  Utils::MemoryDataView view(padded, 512);
  const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerUnixArchive::create, view);
  EXPECT_EQ(outcome.files, (std::vector<TestKit::FoundFile>{{"Unix ar Archive", FileInf::ftDEB, {{0, deb.size()}}}}));
}

}  // namespace

}  // namespace ArchiveRecognizersTestFile
