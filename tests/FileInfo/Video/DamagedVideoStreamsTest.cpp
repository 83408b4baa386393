// Every real program stream, transport stream, MXF and R3D file of the tests
// and MLV files built from the tables, cut short or with bytes changed:
// every parse and handler ends with a result, never a crash, a hang or a read
// outside the data (run this binary under the sanitizer build too). Also:
// the catch-all records added for these formats take no other sample's
// identification.

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/FileInformation.h"
#include "FileInfo/FileTypeSignature.h"
#include "FileInfo/HandlerTestKit.h"
#include "FileInfo/Video/FileTypeMPEG.h"
#include "FileInfo/Video/FileTypeMTS.h"
#include "FileInfo/Video/FileTypeMXF.h"
#include "FileInfo/Video/FileTypeMagicLantern.h"
#include "FileInfo/Video/FileTypeRedcode.h"
#include "FileInfo/Video/MLVParser.h"
#include "FileInfo/Video/MPEGPSParser.h"
#include "FileInfo/Video/MXFParser.h"
#include "FileInfo/Video/R3DParser.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace DamagedVideoStreamsTestFile {

using namespace FileInf;

namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename P>
void run(Utils::DataView& view, std::uint32_t flags) {
  P parser(view, 0, ~std::uint64_t{0});
  if (succeeded(parser.parse(flags))) {
    EXPECT_LE(parser.fileSize(), view.byteSize());
  }
}

void exercise(const Bytes& bytes) {
  for (FileTypeHandlerCreate create : {&FileTypeMPEG::create, &FileTypeMTS::create, &FileTypeMXF::create,
                                       &FileTypeRedcode::create, &FileTypeMagicLantern::create})
    HandlerTestKit::analyzeBytes(create, bytes);
  Utils::MemoryDataView view(bytes);
  for (std::uint32_t flags : {7u, 6u, 3u}) {
    run<MPEGPSParser>(view, flags);
    run<MXFParser>(view, flags);
    run<R3DParser>(view, flags);
    run<MLVParser>(view, flags);
  }
}

// An MLV file of a header, an identity block and a few frames.
Bytes mlvFile() {
  HandlerTestKit::Bytes b;
  b.text(0, "MLVI").le32(4, 52).le32(36, 3).le32(44, 25000).le32(48, 1000);
  b.text(52, "IDNT").le32(56, 84).text(68, "Canon EOS 5D");
  for (std::uint32_t n = 0; n < 4; ++n) b.text(136 + 64 * n, "VIDF").le32(140 + 64 * n, 64).le32(152 + 64 * n, n);
  return b.vec();
}

std::vector<Bytes> inputs() {
  std::vector<Bytes> all;
  for (const char* name : {"mpeg2.vob", "mpeg1.mpg", "canon.mod", "dvd.vob", "mpeg2.ts", "mpeg2.m2ts", "pal.mxf"})
    all.push_back(TestKit::readFileBytes(TestKit::fixturePath(std::string("streams/") + name)));
  for (const char* name : {"MXF.mxf", "Red.r3d", "M2TS.mts"})
    all.push_back(TestKit::readFileBytes(TestKit::samplePath(name)));
  all.push_back(mlvFile());
  return all;
}

}  // namespace

TEST(DamagedVideoStreamsTest, CutAtManyOffsets) {
  TestKit::QuietLog quiet;
  for (const Bytes& bytes : inputs()) {
    for (std::size_t cut : TestKit::cutOffsets(bytes.size(), {0, 1, 4, 8, 15, 16, 17, 51, 52, 53, 100}, 24,
                                               {513, 100, 8, 7, 4, 3, 1})) {
      SCOPED_TRACE(cut);
      exercise(TestKit::cutAt(bytes, cut));
      if (HasFatalFailure()) return;
    }
  }
}

TEST(DamagedVideoStreamsTest, HeadBytesChanged) {
  TestKit::QuietLog quiet;
  for (const Bytes& bytes : inputs()) {
    TestKit::forEachByteChanged(bytes, 0, 160, {0xFF, 0x80, 0x01}, exercise);
    if (HasFailure()) return;
  }
}

TEST(DamagedVideoStreamsTest, ScatteredChangesAnywhere) {
  TestKit::QuietLog quiet;
  TestKit::ScatteredDamage damage(2026);
  for (const Bytes& bytes : inputs()) {
    for (int round = 0; round < 40; ++round) {
      exercise(damage.apply(bytes, 0, bytes.size(), 8));
      if (HasFatalFailure()) return;
    }
  }
}

// Redcode (00) and the transport streams (every file) sit behind catch-all
// patterns: every sample keeps the type it had without their records, but
// for the samples of those formats.
TEST(DamagedVideoStreamsTest, SamplesKeepTheirIdentification) {
  TestKit::QuietLog quiet;
  const std::set<FileTypeHandlerCreate> added = {&FileTypeMPEG::create, &FileTypeMTS::create, &FileTypeMXF::create,
                                                 &FileTypeRedcode::create, &FileTypeMagicLantern::create};
  FileTypeSignatures without;
  for (const FileTypeSignature* record : fileTypeSignatures())
    if (added.count(record->create) == 0) without.push_back(record);
  ASSERT_EQ(without.size() + added.size(), fileTypeSignatures().size());

  const std::map<std::string, EFileType> ownFormat = {{"MXF.mxf", ftMXF}, {"Red.r3d", ftR3D}};
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TestKit::samplePath(""))) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++files;
    const Bytes bytes = TestKit::readFileBytes(entry.path().string());
    Utils::MemoryDataView view(bytes, 512);
    const EFileType with = identifyFileType(fileTypeSignatures(), view, bytes.size())->fileType();
    const EFileType before = identifyFileType(without, view, bytes.size())->fileType();
    if (ownFormat.count(name))
      EXPECT_EQ(with, ownFormat.at(name));
    else
      EXPECT_EQ(with, before);
  }
  EXPECT_GT(files, 100);
}

}  // namespace DamagedVideoStreamsTestFile
