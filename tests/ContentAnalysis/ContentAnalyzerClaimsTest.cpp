// Files whose size the recognizer only claims past what it verified: they end
// at the first file found past the verified part inside the claim, and are
// found whole when none is.
#include "ContentAnalysis/ContentAnalyzer.h"

#include "TestKit/ContentScanKit.h"
#include "TestKit/FaultyDataView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentAnalyzerClaimsTestFile {

using namespace ContentRecognition;
using namespace ContentScanKit;

namespace {

struct Plant {
  std::uint64_t at;
  const char* header;
  int slot = -1;  // whose sizes follow; -1: none
  std::uint32_t first = 0;
  std::uint32_t second = 0;
};

constexpr std::size_t kSectors = 32;
constexpr std::uint64_t kImageEnd = kSectors * kBlockSize;

Image plantAll(const std::vector<Plant>& plants) {
  Image image(kSectors);
  for (const Plant& plant : plants) {
    image.put(plant.at, plant.header);
    if (plant.slot >= 0) image.setSizes(plant.at, plant.slot, plant.first, plant.second);
  }
  return image;
}

}  // namespace

TEST(ContentAnalyzerClaims, AClaimEndsAtTheFirstFileFoundPastWhatWasVerified) {
  TypeRegister types;
  const int claim = types.add({"Claim", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "CLM1"}},
                               FileInf::ftAVI, true});
  const int least = types.add({"Least", 100, vmSignatureOnly, scmRecognizer, 0, 1024, 1 << 20, {{0, "CLM2"}},
                               FileInf::ftWAV, true});
  const int once = types.add({"Once", 100, vmSignatureOnly, scmRecognizer, ctfDisableWithinFile, 8, 1 << 20,
                              {{0, "CLM3"}}, FileInf::ftWEBP, true});
  const int sized = types.add({"Sized", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  types.add({"Open", 255, vmSignatureOnly, scmUntilNextFile, 0, 0, 2000, {{0, "OPEN"}}, FileInf::ftAFM});

  // The claim stands at 1024; the next file, where there is one, at 4096
  // (3072 bytes into the claim).
  const Found next{"Sized", FileInf::ftBMP, {{4096, 4608}}};
  const auto avi = [](std::uint64_t begin, std::uint64_t end) { return Found{"Claim", FileInf::ftAVI, {{begin, end}}}; };
  struct Case {
    const char* name;
    std::vector<Plant> plants;
    std::vector<Found> expected;
    bool overlapping = true;  // positions inside found files are scanned
  };
  const Case cases[] = {
      {"a claim that ends before the next file is whole",
       {{1024, "CLM1", claim, 2048, 12}, {4096, "HDR1", sized, 512}},
       {avi(1024, 3072), next}},
      {"a claim that ends at the next file's start is whole",
       {{1024, "CLM1", claim, 3072, 12}, {4096, "HDR1", sized, 512}},
       {avi(1024, 4096), next}},
      {"one byte past the next file's start: ended there",
       {{1024, "CLM1", claim, 3073, 12}, {4096, "HDR1", sized, 512}},
       {avi(1024, 4096), next}},
      {"a claim of 1 MiB on a 16 KiB image: ended at the next file",
       {{1024, "CLM1", claim, 1 << 20, 12}, {4096, "HDR1", sized, 512}},
       {avi(1024, 4096), next}},
      {"verified up to the next file's start: ended there",
       {{1024, "CLM1", claim, 1 << 20, 3072}, {4096, "HDR1", sized, 512}},
       {avi(1024, 4096), next}},
      {"verified one byte past the next file's start: that file lies inside it",
       {{1024, "CLM1", claim, 1 << 20, 3073}, {4096, "HDR1", sized, 512}},
       {next, avi(1024, kImageEnd)}},
      {"a file inside the verified part does not end it, the next one past it does",
       {{1024, "CLM1", claim, 1 << 20, 3073}, {4096, "HDR1", sized, 512}, {8192, "HDR1", sized, 512}},
       {next, avi(1024, 8192), {"Sized", FileInf::ftBMP, {{8192, 8704}}}}},
      {"verified in full: found at once, over the next file",
       {{1024, "CLM1", claim, 1 << 20, kAllVerified}, {4096, "HDR1", sized, 512}},
       {avi(1024, kImageEnd), next}},
      {"no file behind it: as claimed, to the view's end",
       {{1024, "CLM1", claim, 1 << 20, 12}},
       {avi(1024, kImageEnd)}},
      {"a header that finds no file does not end it",
       {{1024, "CLM1", claim, 1 << 20, 12}, {4096, "HDR1", sized, 0}},
       {avi(1024, kImageEnd)}},
      {"a size-unknown file ends it",
       {{1024, "CLM1", claim, 1 << 20, 12}, {4096, "OPEN"}},
       {avi(1024, 4096), {"Open", FileInf::ftAFM, {{4096, 6144}}}}},
      {"a claim ends the claim before it, and is ended by the next file",
       {{1024, "CLM1", claim, 1 << 20, 12}, {2048, "CLM1", claim, 1 << 20, 12}, {4096, "HDR1", sized, 512}},
       {avi(1024, 2048), avi(2048, 4096), next}},
      {"ended below its type's least size: no file",
       {{1024, "CLM2", least, 1 << 20, 12}, {1536, "HDR1", sized, 512}},
       {{"Sized", FileInf::ftBMP, {{1536, 2048}}}}},
      {"a type found once per file comes back past the verified part and ends it",
       {{1024, "CLM3", once, 1 << 20, 12}, {4096, "CLM3", once, 512, kAllVerified}},
       {{"Once", FileInf::ftWEBP, {{1024, 4096}}}, {"Once", FileInf::ftWEBP, {{4096, 4608}}}}},
      {"a type found once per file is not looked for inside the verified part",
       {{1024, "CLM3", once, 1 << 20, 3500}, {4096, "CLM3", once, 512, kAllVerified}},
       {{"Once", FileInf::ftWEBP, {{1024, kImageEnd}}}}},
      {"not scanning inside files: the verified part is not scanned",
       {{1024, "CLM1", claim, 1 << 20, 3073}, {4096, "HDR1", sized, 512}},
       {avi(1024, kImageEnd)},
       false},
      {"not scanning inside files: the rest of the claim is",
       {{1024, "CLM1", claim, 1 << 20, 12}, {4096, "HDR1", sized, 512}},
       {avi(1024, 4096), next},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image = plantAll(c.plants);
    Utils::MemoryDataView view = image.view();
    ContentAnalyzer analyzer(types.reg());
    ASSERT_EQ(analyzer.setScanRecognizedData(c.overlapping), ErrorCodes::resOK);
    const ScanOutcome outcome = scanAll(analyzer, view, 0, 1);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    EXPECT_EQ(outcome.files, c.expected);
  }
}

TEST(ContentAnalyzerClaims, AHeldClaimKeepsItsBytesAndIsFoundWhenTheScanStopsShort) {
  TypeRegister types;
  const int claim = types.add({"Claim", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "CLM1"}},
                               FileInf::ftAVI, true});
  Image image = plantAll({{1024, "CLM1", claim, 1 << 20, 12}});
  // The window at 6144 cannot be read: the scan stops there, the claim held.
  TestKit::FaultyDataView view(image.bytes(), kBlockSize);
  view.failRange(6144, 6145);
  ContentAnalyzer analyzer(types.reg());
  ASSERT_EQ(analyzer.beginScan(view, 0, kSectors, 0, 1), ErrorCodes::resOK);
  ErrorCodes::EResult result = ErrorCodes::resOK;
  while (result == ErrorCodes::resOK && !analyzer.isFinished()) {
    result = analyzer.scanNextBlock();
    // The engine keeps the held file's bytes in its cache.
    if (result == ErrorCodes::resOK && analyzer.currentProgress() > 1024) {
      EXPECT_EQ(analyzer.firstOffsetStillNeeded(), 1024u);
    }
  }
  ASSERT_EQ(result, ErrorCodes::resDataViewError);
  RecognizedFile file;
  ASSERT_FALSE(analyzer.popRecognizedFile(file));
  // Unreadable bytes are no file of their own: the claim stands as claimed.
  EXPECT_EQ(analyzer.closeOpenFiles(6144), ErrorCodes::resOK);
  ASSERT_TRUE(analyzer.popRecognizedFile(file));
  EXPECT_EQ(describe(file), (Found{"Claim", FileInf::ftAVI, {{1024, kImageEnd}}}));
  EXPECT_FALSE(analyzer.popRecognizedFile(file));
  EXPECT_EQ(analyzer.endScan(), ErrorCodes::resOK);
}

}  // namespace ContentAnalyzerClaimsTestFile
