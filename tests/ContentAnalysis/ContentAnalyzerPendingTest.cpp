// Size-unknown files that stay open until the next file or their maximum
// size, and the temporary disables that found files cause.
#include "ContentAnalysis/ContentAnalyzer.h"

#include "TestKit/ContentScanKit.h"
#include "TestKit/FaultyDataView.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentAnalyzerPendingTestFile {

using namespace ContentRecognition;
using namespace ContentScanKit;
using ErrorCodes::EResult;

namespace {

struct Plant {
  std::uint64_t at;
  const char* header;
  int slot = -1;  // whose sizes follow; -1: none
  std::uint32_t first = 0;
  std::uint32_t second = 0;
};

// The disable and re-enable lines, in log order, without their instance.
std::vector<std::string> disableLines(const TestKit::LogCapture& capture) {
  std::vector<std::string> found;
  for (const std::string& m : capture.messages()) {
    const auto at = m.find("]: ");
    if (at == std::string::npos) continue;
    const std::string text = m.substr(at + 3);
    if (text.rfind("tempDisable ", 0) == 0 || text.rfind("reenable ", 0) == 0) found.push_back(text);
  }
  return found;
}

}  // namespace

TEST(ContentAnalyzerPending, SizeUnknownFilesEndAtTheNextFileOrTheirMaximum) {
  TypeRegister types;
  types.add({"Open", 255, vmSignatureOnly, scmUntilNextFile, 0, 0, 2000, {{0, "OPEN"}}, FileInf::ftAFM});
  const int sized = types.add({"Sized", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  types.add({"TwinA", 250, vmSignatureOnly, scmUntilNextFile, 0, 0, 1 << 20, {{0, "TWIN"}}, FileInf::ftLNK});
  types.add({"TwinB", 255, vmSignatureOnly, scmUntilNextFile, 0, 0, 1 << 20, {{0, "TWIN"}}, FileInf::ftURL});
  types.add({"Big", 255, vmSignatureOnly, scmUntilNextFile, 0, 0, 1 << 20, {{0, "BIG!"}}, FileInf::ftPFB});
  types.add({"Guess", 50, vmSignatureOnly, scmUntilNextFile, 0, 0, 1 << 20, {{0, "BOTH"}}, FileInf::ftPFB});
  const int measured = types.add({"Measured", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "BOTH"}}});

  struct Case {
    const char* name;
    std::vector<Plant> plants;
    std::uint32_t endOffset;  // positions [0, endOffset) of each block
    std::vector<Found> expected;
  };
  const Case cases[] = {
      {"ended by the next recognized file",
       {{1024, "OPEN"}, {3000, "HDR1", sized, 100}},
       kBlockSize,
       {{"Open", FileInf::ftAFM, {{1024, 3000}}}, {"Sized", FileInf::ftBMP, {{3000, 3100}}}}},
      {"ended at its maximum size", {{1024, "OPEN"}}, kBlockSize, {{"Open", FileInf::ftAFM, {{1024, 3024}}}}},
      {"ended at the next scanned position after its maximum",
       {{1024, "OPEN"}},
       1,
       {{"Open", FileInf::ftAFM, {{1024, 3072}}}}},
      {"a header that finds no file does not end it",
       {{1024, "OPEN"}, {2048, "HDR1", sized, 0}},
       kBlockSize,
       {{"Open", FileInf::ftAFM, {{1024, 3024}}}}},
      {"a file refused for its size still ends it",
       {{1024, "OPEN"}, {2048, "HDR1", sized, 4}},
       kBlockSize,
       {{"Open", FileInf::ftAFM, {{1024, 2048}}}}},
      {"a new size-unknown file ends it",
       {{1024, "OPEN"}, {1500, "BIG!"}},
       kBlockSize,
       {{"Open", FileInf::ftAFM, {{1024, 1500}}}, {"Big", FileInf::ftPFB, {{1500, 8192}}}}},
      {"still open at the end of the scan: to the end of the scanned range",
       {{6144, "BIG!"}},
       1,
       {{"Big", FileInf::ftPFB, {{6144, 8192}}}}},
      {"opened at the last scanned position", {{7680, "BIG!"}}, 1, {{"Big", FileInf::ftPFB, {{7680, 8192}}}}},
      {"two size-unknown types at one position: the first in priority order stays open",
       {{2048, "TWIN"}, {4096, "HDR1", sized, 100}},
       kBlockSize,
       {{"TwinA", FileInf::ftLNK, {{2048, 4096}}}, {"Sized", FileInf::ftBMP, {{4096, 4196}}}}},
      {"a measured file at the same position takes it",
       {{2048, "BOTH", measured, 300}},
       kBlockSize,
       {{"Measured", FileInf::ftBMP, {{2048, 2348}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image(16);
    for (const Plant& plant : c.plants) {
      image.put(plant.at, plant.header);
      if (plant.slot >= 0) image.setSizes(plant.at, plant.slot, plant.first, plant.second);
    }
    Utils::MemoryDataView view = image.view();
    ContentAnalyzer analyzer(types.reg());
    const ScanOutcome outcome = scanAll(analyzer, view, 0, c.endOffset);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    EXPECT_EQ(outcome.files, c.expected);
  }
}

TEST(ContentAnalyzerPending, EndingTheScanDropsOpenFiles) {
  TypeRegister types;
  types.add({"Open", 255, vmSignatureOnly, scmUntilNextFile, 0, 0, 1 << 20, {{0, "OPEN"}}, FileInf::ftAFM});
  Image image(8);
  image.put(512, "OPEN");
  Utils::MemoryDataView view = image.view();
  ContentAnalyzer analyzer(types.reg());
  ASSERT_EQ(analyzer.beginScan(view, 0, 8, 0, kBlockSize), ErrorCodes::resOK);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(analyzer.scanNextBlock(), ErrorCodes::resOK);
  EXPECT_EQ(analyzer.endScan(), ErrorCodes::resOK);
  // A new scan of a range without headers delivers nothing of the old one.
  ASSERT_EQ(analyzer.beginScan(view, 4, 8, 0, kBlockSize), ErrorCodes::resOK);
  while (!analyzer.isFinished()) ASSERT_EQ(analyzer.scanNextBlock(), ErrorCodes::resOK);
  RecognizedFile file;
  EXPECT_FALSE(analyzer.popRecognizedFile(file));
}

TEST(ContentAnalyzerPending, ClosingOpenFilesKeepsThemAfterAFailedRead) {
  TypeRegister types;
  types.add({"Open", 255, vmSignatureOnly, scmUntilNextFile, 0, 0, 2000, {{0, "OPEN"}}, FileInf::ftAFM});
  types.add({"Big", 255, vmSignatureOnly, scmUntilNextFile, 0, 0, 1 << 20, {{0, "BIG!"}}, FileInf::ftPFB});

  // The header stands at 4096; the window at 6144 cannot be read, so the
  // scan stops there with the file still open (Open's maximum end is 6096).
  struct Case {
    const char* name;
    const char* header;
    std::uint64_t closeAt;
    std::vector<Found> expected;
  };
  const Case cases[] = {
      {"before its maximum size", "OPEN", 5000, {{"Open", FileInf::ftAFM, {{4096, 5000}}}}},
      {"past its maximum size: cut at the maximum", "OPEN", 6144, {{"Open", FileInf::ftAFM, {{4096, 6096}}}}},
      {"at its own start: no file", "OPEN", 4096, {}},
      {"before its start: no file", "OPEN", 1024, {}},
      {"past the view: clipped to it", "BIG!", 100000, {{"Big", FileInf::ftPFB, {{4096, 8192}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image(16);
    image.put(4096, c.header);
    TestKit::FaultyDataView view(image.bytes(), kBlockSize);
    view.failRange(6144, 6145);
    ContentAnalyzer analyzer(types.reg());
    EXPECT_EQ(analyzer.closeOpenFiles(c.closeAt), ErrorCodes::resInactive);
    ASSERT_EQ(analyzer.beginScan(view, 0, 16, 0, 1), ErrorCodes::resOK);
    EResult result = ErrorCodes::resOK;
    while (result == ErrorCodes::resOK && !analyzer.isFinished()) result = analyzer.scanNextBlock();
    ASSERT_EQ(result, ErrorCodes::resDataViewError);
    RecognizedFile file;
    ASSERT_FALSE(analyzer.popRecognizedFile(file));

    EXPECT_EQ(analyzer.closeOpenFiles(c.closeAt), ErrorCodes::resOK);
    std::vector<Found> found;
    while (analyzer.popRecognizedFile(file)) found.push_back(describe(file));
    EXPECT_EQ(found, c.expected);
    // Closed files are gone from the open ones: a second close finds none.
    EXPECT_EQ(analyzer.closeOpenFiles(c.closeAt), ErrorCodes::resOK);
    EXPECT_FALSE(analyzer.popRecognizedFile(file));
  }
}

TEST(ContentAnalyzerDisable, AFoundFileDisablesItsTypeUntilItsEnd) {
  TypeRegister types;
  const int dis =
      types.add({"Dis", 100, vmSignatureOnly, scmRecognizer, ctfDisableWithinFile, 8, 1 << 20, {{0, "DSBL"}}});
  const int other = types.add({"Other", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});

  struct Case {
    const char* name;
    std::vector<Plant> plants;
    std::vector<Found> expected;
    std::vector<std::string> disableLines;
  };
  const Case cases[] = {
      {"inside the file only other types are found; at its end the type is back",
       {{1024, "DSBL", dis, 1000}, {1536, "DSBL", dis, 50}, {1600, "HDR1", other, 50}, {2024, "DSBL", dis, 100}},
       {{"Dis", FileInf::ftBMP, {{1024, 2024}}},
        {"Other", FileInf::ftBMP, {{1600, 1650}}},
        {"Dis", FileInf::ftBMP, {{2024, 2124}}}},
       {"tempDisable Dis until 2024", "reenable Dis at 2024", "tempDisable Dis until 2124", "reenable Dis at 2124"}},
      {"two overlapping disables keep the type off until the later end",
       {{1024, "DSBL", dis, 1000, 300}, {1400, "DSBL", dis, 50}, {2000, "DSBL", dis, 50}, {2024, "DSBL", dis, 10}},
       {{"Dis", FileInf::ftBMP, {{1024, 2024}}},
        {"Dis", FileInf::ftBMP, {{1024, 1324}}},
        {"Dis", FileInf::ftBMP, {{2024, 2034}}}},
       {"tempDisable Dis until 2024", "tempDisable Dis until 1324", "reenable Dis at 1324", "reenable Dis at 2024",
        "tempDisable Dis until 2034", "reenable Dis at 2034"}},
      {"a file refused for its size disables nothing",
       {{1024, "DSBL", dis, 4}, {1100, "DSBL", dis, 20}},
       {{"Dis", FileInf::ftBMP, {{1100, 1120}}}},
       {"tempDisable Dis until 1120", "reenable Dis at 1120"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestKit::LogCapture capture;
    Image image(8);
    for (const Plant& plant : c.plants) {
      image.put(plant.at, plant.header);
      image.setSizes(plant.at, plant.slot, plant.first, plant.second);
    }
    Utils::MemoryDataView view = image.view();
    ContentAnalyzer analyzer(types.reg());
    const ScanOutcome outcome = scanAll(analyzer, view);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    EXPECT_EQ(outcome.files, c.expected);
    EXPECT_EQ(disableLines(capture), c.disableLines);
  }
}

TEST(ContentAnalyzerPending, AnOpenFileHoldsTheFirstOffsetStillNeeded) {
  TypeRegister types;
  types.add({"Open", 255, vmSignatureOnly, scmUntilNextFile, 0, 0, 1 << 20, {{0, "OPEN"}}, FileInf::ftAFM});
  const int sized = types.add({"Sized", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  Image image(16);
  // A signature's first bytes in every block: runs of zeros or of bytes no
  // signature matches would be passed over several blocks a call.
  for (std::uint64_t block = 0; block < 16; ++block) image.put(block * kBlockSize + 300, "HD");
  image.put(1024, "OPEN");
  image.put(4096, "HDR1");
  image.setSizes(4096, sized, 100, 0);
  Utils::MemoryDataView view = image.view();
  ContentAnalyzer analyzer(types.reg());
  EXPECT_EQ(analyzer.firstOffsetStillNeeded(), 0u);  // no scan
  ASSERT_EQ(analyzer.beginScan(view, 1, 16, 0, kBlockSize), ErrorCodes::resOK);
  // (after block, the offset the cache may drop data below)
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> steps = {
      {1, 1024},  // the next block
      {2, 1024},  // the open file's first byte: its bytes are handed out when it ends
      {7, 1024},
      {8, 4608},  // ended by the file at 4096; both are handed out, the next block follows
      {9, 5120},
  };
  std::uint64_t scanned = 0;
  for (const auto& [blocks, expected] : steps) {
    while (scanned < blocks) {
      ASSERT_EQ(analyzer.scanNextBlock(), ErrorCodes::resOK);
      ++scanned;
    }
    EXPECT_EQ(analyzer.firstOffsetStillNeeded(), expected) << "after " << blocks << " blocks";
  }
}

}  // namespace ContentAnalyzerPendingTestFile
