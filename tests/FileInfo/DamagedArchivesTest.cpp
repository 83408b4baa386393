// Real archives, programs, drawings and help files cut short or with bytes
// changed: every parse ends with a result, never a crash, a hang or a read
// outside the data (run this binary under the sanitizer build too).

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Archives/ARJParser.h"
#include "FileInfo/Archives/RARParser.h"
#include "FileInfo/Archives/UnixArchiveParser.h"
#include "FileInfo/Documents/DWGParser.h"
#include "FileInfo/Executables/PortableExecutableParser.h"
#include "FileInfo/FileIdentification.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace DamagedArchivesTestFile {

using namespace FileInf;

namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const kSamples[] = {"ZIP.rar", "EXE.a", "EXE.exe", "RTF.rtf"};
const char* const kFixtures[] = {"containers/plain.arj",      "containers/dirs.arj",       "containers/garbled.arj",
                                 "containers/plain.a",        "containers/tiny.deb",       "containers/pandoc.rtf",
                                 "containers/tiny.chm",       "executables/hello.exe",     "executables/lib.dll",
                                 "executables/signed.exe"};

template <typename P>
void run(Utils::DataView& view) {
  P parser(view, 0, ~std::uint64_t{0});
  (void)parser.parse(7);  // damaged input: any result, but no crash
}

// A RAR 4 archive (no free writer): marker, archive header, a file block
// with 20 bytes of data, an end block.
Bytes rar4() {
  Bytes b = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00, 0, 0, 0x73, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0};
  Bytes file(32 + 20, 0);
  file[2] = 0x74;
  file[4] = 0x80;
  file[5] = 32;
  file[7] = 20;
  file[11] = 40;
  b.insert(b.end(), file.begin(), file.end());
  const Bytes end = {0, 0, 0x7B, 0, 0x40, 7, 0};
  b.insert(b.end(), end.begin(), end.end());
  return b;
}

// A drawing of the AC1015 layout with its preview image and second header.
Bytes dwg() {
  Bytes b(0x300, 0);
  const std::uint8_t start[] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28, 0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
  const char version[] = "AC1015";
  std::copy(version, version + 6, b.begin());
  b[13] = 0x00;
  b[14] = 0x01;  // image seeker 0x100
  b[21] = 2;
  b[25 + 1] = 0x40;  // section 0x40 + 0x40
  b[25 + 5] = 0x40;
  b[34 + 1] = 0x80;  // section 0x80 + 0x80
  b[34 + 5] = 0x80;
  std::copy(start, start + 16, b.begin() + 0x100);
  b[0x110] = 0x10;
  return b;
}

void exercise(const Bytes& bytes) {
  getFileInformation(bytes.data(), bytes.size());
  Utils::MemoryDataView view(bytes);
  run<RARParser>(view);
  run<ARJParser>(view);
  run<UnixArchiveParser>(view);
  run<PortableExecutableParser>(view);
  run<DWGParser>(view);
}

std::vector<Bytes> inputs() {
  std::vector<Bytes> all;
  for (const char* name : kSamples) all.push_back(TestKit::readFileBytes(TestKit::samplePath(name)));
  for (const char* name : kFixtures) all.push_back(TestKit::readFileBytes(TestKit::fixturePath(name)));
  all.push_back(rar4());
  all.push_back(dwg());
  return all;
}

}  // namespace

TEST(DamagedArchivesTest, CutAtManyOffsets) {
  TestKit::QuietLog quiet;
  for (const Bytes& bytes : inputs()) {
    for (std::size_t cut : TestKit::cutOffsets(bytes.size(), {0, 1, 2, 4, 7, 8, 30, 34, 60, 64, 68, 100, 511, 512, 513},
                                               32, {600, 513, 100, 60, 30, 5, 4, 1})) {
      SCOPED_TRACE(cut);
      exercise(TestKit::cutAt(bytes, cut));
      if (HasFatalFailure()) return;
    }
  }
}

// Every byte of the first 400 (headers, section tables, member headers) and
// of the last 100, one at a time.
TEST(DamagedArchivesTest, HeadAndTailBytesChanged) {
  TestKit::QuietLog quiet;
  for (const Bytes& bytes : inputs()) {
    TestKit::forEachByteChanged(bytes, 0, 400, {0xFF, 0x80, 0x01}, exercise);
    TestKit::forEachByteChanged(bytes, bytes.size() > 100 ? bytes.size() - 100 : 0, bytes.size(), {0xFF, 0x80, 0x01},
                                exercise);
    if (HasFailure()) return;
  }
}

TEST(DamagedArchivesTest, ScatteredChangesAnywhere) {
  TestKit::QuietLog quiet;
  TestKit::ScatteredDamage damage(2026);
  for (const Bytes& bytes : inputs()) {
    for (int round = 0; round < 40; ++round) {
      exercise(damage.apply(bytes, 0, bytes.size(), 8));
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace DamagedArchivesTestFile
