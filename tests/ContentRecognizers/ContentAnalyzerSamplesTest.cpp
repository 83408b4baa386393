// Real files laid at sector starts in random data, found by the program's own
// content types. Types sized until the next file end at the next header, at
// their maximum size, or at the end of the scanned range.
//
// The register holds the types that need no recognizer of their own; as the
// other recognizers are registered, their samples join this image (and a
// measured file may end an open one earlier).
#include "ContentAnalysis/ContentAnalyzer.h"

#include "BlockIO/MemoryDataView.h"
#include "ContentAnalysis/ContentType.h"
#include "ContentRecognizers/ContentTypeRegistrations.h"
#include "TestKit/ContentScanKit.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace ContentAnalyzerSamplesTestFile {

using namespace ContentRecognition;
using namespace ContentScanKit;

TEST(ContentAnalyzerSamples, SizeUnknownTypesInRandomData) {
  constexpr std::uint64_t kSectors = 256;
  std::vector<std::uint8_t> image(kSectors * kBlockSize);
  std::mt19937_64 random(20240611);
  for (std::size_t i = 0; i < image.size(); i += 8) {
    const std::uint64_t word = random();
    for (std::size_t k = 0; k < 8; ++k) image[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
  }
  struct Sample {
    const char* file;
    std::uint64_t sector;
  };
  const Sample samples[] = {{"Font.afm", 10}, {"Font.pfa", 40}, {"LNK.lnk", 80}, {"LNK.url", 120}, {"LNK.url", 255}};
  for (const Sample& s : samples) {
    const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(TestKit::samplePath(s.file));
    ASSERT_FALSE(bytes.empty()) << s.file;
    ASSERT_LE(s.sector * kBlockSize + bytes.size(), image.size());
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(s.sector * kBlockSize));
  }
  Utils::MemoryDataView view(image, kBlockSize);

  ContentAnalyzer analyzer(defaultContentTypeRegister());
  for (unsigned i = 0; i < analyzer.contentTypeCount(); ++i) analyzer.contentType(i)->setEnabled(true);
  const ScanOutcome outcome = scanAll(analyzer, view, 0, 1);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  const std::uint64_t b = kBlockSize;
  EXPECT_EQ(outcome.files, (std::vector<Found>{
                               // ended by the next header
                               {"Adobe Font Metrics", FileInf::ftAFM, {{10 * b, 40 * b}}},
                               {"Adobe Font File", FileInf::ftPFB, {{40 * b, 80 * b}}},
                               // ended at the maximum size, 2048 and 512
                               {"Microsoft Shortcut File", FileInf::ftLNK, {{80 * b, 80 * b + 2048}}},
                               {"Internet Shortcut", FileInf::ftURL, {{120 * b, 121 * b}}},
                               // ended by the end of the scanned range
                               {"Internet Shortcut", FileInf::ftURL, {{255 * b, 256 * b}}},
                           }));
}

}  // namespace ContentAnalyzerSamplesTestFile
