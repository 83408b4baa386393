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
#include "Foundation/Log.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace FileInf;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct QuietLog {
  QuietLog() : level(Log::globalLevel) { Log::globalLevel = 5; }
  ~QuietLog() { Log::globalLevel = level; }
  int level;
};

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
  QuietLog quiet;
  for (const Bytes& bytes : inputs()) {
    std::vector<std::size_t> cuts = {0, 1, 4, 8, 15, 16, 17, 51, 52, 53, 100};
    for (std::size_t k = 1; k < 24; ++k) cuts.push_back(bytes.size() * k / 24);
    for (std::size_t back : {513, 100, 8, 7, 4, 3, 1}) cuts.push_back(bytes.size() - back);
    for (std::size_t cut : cuts) {
      if (cut > bytes.size()) continue;
      SCOPED_TRACE(cut);
      exercise(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
      if (HasFatalFailure()) return;
    }
  }
}

TEST(DamagedVideoStreamsTest, HeadBytesChanged) {
  QuietLog quiet;
  for (const Bytes& bytes : inputs()) {
    for (std::size_t at = 0; at < std::min<std::size_t>(bytes.size(), 160); ++at) {
      for (std::uint8_t mask : {0xFF, 0x80, 0x01}) {
        Bytes damaged = bytes;
        damaged[at] ^= mask;
        exercise(damaged);
        if (HasFatalFailure()) {
          ADD_FAILURE() << "byte " << at << " ^ " << int(mask);
          return;
        }
      }
    }
  }
}

TEST(DamagedVideoStreamsTest, ScatteredChangesAnywhere) {
  QuietLog quiet;
  std::uint32_t state = 2026;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (const Bytes& bytes : inputs()) {
    for (int round = 0; round < 40; ++round) {
      Bytes damaged = bytes;
      for (int n = 0; n < 8; ++n) damaged[next() % damaged.size()] = static_cast<std::uint8_t>(next());
      exercise(damaged);
      if (HasFatalFailure()) return;
    }
  }
}

// Redcode (00) and the transport streams (every file) sit behind catch-all
// patterns: every sample keeps the type it had without their records, but
// for the samples of those formats.
TEST(DamagedVideoStreamsTest, SamplesKeepTheirIdentification) {
  QuietLog quiet;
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
