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
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace DamagedContainersTestFile {

using namespace FileInf;

namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const kSamples[] = {"FlashPix.ppt", "PDF.pdf", "PDF2.pdf", "PostScript.eps", "ZIP.zip", "OOXML.docx", "OpenDoc.ods"};
const char* const kFixtures[] = {"containers/plain.ole", "containers/template.dot", "containers/updated.pdf",
                                 "containers/dirs.zip",   "containers/streamed.zip", "containers/stored.cab", "containers/compressed.cab"};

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
  TestKit::QuietLog quiet;
  for (const Bytes& bytes : inputs()) {
    std::vector<std::size_t> chosen = {0, 1, 4, 8, 30, 46, 100, 511, 512, 513};
    for (std::size_t back : {600, 513, 512, 100, 22, 21, 5, 1})
      if (back <= bytes.size()) chosen.push_back(bytes.size() - back);
    for (std::size_t cut : TestKit::cutOffsets(bytes.size(), chosen, 32)) {
      SCOPED_TRACE(cut);
      exercise(TestKit::cutAt(bytes, cut));
      if (HasFatalFailure()) return;
    }
  }
}

// Every byte of the first 600 (headers, first directory or member records)
// and of the last 200 (central directories, end markers), one at a time.
TEST(DamagedContainersTest, HeadAndTailBytesChanged) {
  TestKit::QuietLog quiet;
  for (const Bytes& bytes : inputs()) {
    TestKit::forEachByteChanged(bytes, 0, 600, {0xFF, 0x80, 0x01}, exercise);
    TestKit::forEachByteChanged(bytes, bytes.size() > 200 ? bytes.size() - 200 : 0, bytes.size(), {0xFF, 0x80, 0x01},
                                exercise);
    if (HasFailure()) return;
  }
}

TEST(DamagedContainersTest, ScatteredChangesAnywhere) {
  TestKit::QuietLog quiet;
  TestKit::ScatteredDamage damage(2024);
  for (const Bytes& bytes : inputs()) {
    for (int round = 0; round < 60; ++round) {
      exercise(damage.apply(bytes, 0, bytes.size(), 8));
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace DamagedContainersTestFile
