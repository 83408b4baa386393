// Real documents and archives cut short or with bytes changed: every parse
// ends with a result, never a crash, a hang or a read outside the data (run
// this binary under the sanitizer build too).

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Archives/FileTypeCAB.h"
#include "FileInfo/Archives/ZIPParser.h"
#include "FileInfo/Documents/OLEBytes.h"
#include "FileInfo/Documents/OLEStreamParser.h"
#include "FileInfo/Documents/PDFParser.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "Foundation/Log.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

using namespace FileInf;

namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const kSamples[] = {"FlashPix.ppt", "PDF.pdf", "PDF2.pdf", "PostScript.eps", "ZIP.zip", "OOXML.docx", "OpenDoc.ods"};
const char* const kFixtures[] = {"containers/plain.ole", "containers/template.dot", "containers/updated.pdf",
                                 "containers/dirs.zip",   "containers/streamed.zip", "containers/stored.cab", "containers/compressed.cab"};

struct QuietLog {
  QuietLog() : level(Log::globalLevel) { Log::globalLevel = 5; }
  ~QuietLog() { Log::globalLevel = level; }
  int level;
};

template <typename P>
void run(Utils::DataView& view, std::uint32_t flags) {
  P parser(view, 0, ~std::uint64_t{0});
  if (succeeded(parser.parse(flags))) {
    EXPECT_GT(parser.fileSize(), 0u);
  }
}

void exercise(const Bytes& bytes) {
  ASSERT_NE(getFileInformation(bytes.data(), bytes.size()), nullptr);
  // The cabinet handler reads without a parser: straight through analyze.
  HandlerTestKit::analyzeBytes(&FileTypeCAB::create, bytes);
  Utils::MemoryDataView view(bytes);
  for (std::uint32_t flags : {7u, 4u}) {
    run<OLEStreamParser>(view, flags);
    run<PDFParser>(view, flags);
    run<ZIPParser>(view, flags);
  }
}

std::vector<Bytes> inputs() {
  std::vector<Bytes> all;
  for (const char* name : kSamples) all.push_back(TestKit::readFileBytes(TestKit::samplePath(name)));
  for (const char* name : kFixtures) all.push_back(TestKit::readFileBytes(TestKit::fixturePath(name)));
  all.push_back(OLEBytes::simpleFile(u"WordDocument"));
  return all;
}

}  // namespace

TEST(DamagedContainersTest, CutAtManyOffsets) {
  QuietLog quiet;
  for (const Bytes& bytes : inputs()) {
    std::vector<std::size_t> cuts = {0, 1, 4, 8, 30, 46, 100, 511, 512, 513};
    for (std::size_t k = 1; k < 32; ++k) cuts.push_back(bytes.size() * k / 32);
    for (std::size_t back : {600, 513, 512, 100, 22, 21, 5, 1}) cuts.push_back(bytes.size() - back);
    for (std::size_t cut : cuts) {
      if (cut > bytes.size()) continue;
      SCOPED_TRACE(cut);
      exercise(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
      if (HasFatalFailure()) return;
    }
  }
}

// Every byte of the first 600 (headers, first directory or member records)
// and of the last 200 (central directories, end markers), one at a time.
TEST(DamagedContainersTest, HeadAndTailBytesChanged) {
  QuietLog quiet;
  for (const Bytes& bytes : inputs()) {
    std::vector<std::size_t> positions;
    for (std::size_t at = 0; at < std::min<std::size_t>(bytes.size(), 600); ++at) positions.push_back(at);
    for (std::size_t at = bytes.size() > 200 ? bytes.size() - 200 : 0; at < bytes.size(); ++at) positions.push_back(at);
    for (std::size_t at : positions) {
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

TEST(DamagedContainersTest, ScatteredChangesAnywhere) {
  QuietLog quiet;
  std::uint32_t state = 2024;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (const Bytes& bytes : inputs()) {
    for (int round = 0; round < 60; ++round) {
      Bytes damaged = bytes;
      for (int n = 0; n < 8; ++n) damaged[next() % damaged.size()] = static_cast<std::uint8_t>(next());
      exercise(damaged);
      if (HasFatalFailure()) return;
    }
  }
}
