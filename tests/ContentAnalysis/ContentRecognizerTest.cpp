// The recognizer base: one analysis per object whatever happens in it, reads
// relative to the candidate position, found-file bookkeeping and the searches
// for the definition's patterns.
#include "ContentAnalysis/ContentRecognizer.h"

#include "BlockIO/DataAccessError.h"
#include "BlockIO/MemoryDataView.h"
#include "BlockIO/SubsetDataView.h"
#include "ContentAnalysis/ContentTypeDefinition.h"
#include "ContentAnalysis/ContentTypeTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace ContentRecognizerTestFile {

using namespace ContentRecognition;
using ErrorCodes::EResult;

namespace {

// A recognizer whose analysis is a test's lambda; counts how often it ran.
class ScriptedRecognizer : public ContentRecognizer {
 public:
  using Body = std::function<EResult(ScriptedRecognizer&)>;
  ScriptedRecognizer(Utils::DataView* view, const ContentTypeDefinition* definition, Body body)
      : ContentRecognizer(view, definition), FBody(std::move(body)) {}

  int analyses = 0;

  using ContentRecognizer::addRecognizedFile;
  using ContentRecognizer::at;
  using ContentRecognizer::blockCount;
  using ContentRecognizer::blockSize;
  using ContentRecognizer::find;
  using ContentRecognizer::findSearchPattern;
  using ContentRecognizer::udatathrow;

 protected:
  EResult doAnalyze() override {
    ++analyses;
    return FBody(*this);
  }

 private:
  Body FBody;
};

std::vector<std::uint8_t> bytes(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i);
  return data;
}

const ContentTypeDefinition& anyDefinition() { return contentTypeTable[ctrZIP]; }

}  // namespace

TEST(ContentRecognizer, AnalysisRunsOnceAndItsResultIsKept) {
  Utils::MemoryDataView view(bytes(64));
  struct Case {
    const char* name;
    EResult result;
    std::uint64_t size;  // 0: no file
    bool recognized;
  };
  const Case cases[] = {
      {"found", ErrorCodes::resOK, 40, true},
      {"nothing found", ErrorCodes::resOK, 0, false},
      // A failed analysis that still added a file is recognized: doRecognize
      // looks at the files only.
      {"failed with a file", ErrorCodes::resInternalError, 10, true},
      {"failed", ErrorCodes::resInvalidParameter, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRecognizer r(&view, &anyDefinition(), [&](ScriptedRecognizer& self) {
      self.addRecognizedFile(FileInf::ftZIP, c.size, "");
      return c.result;
    });
    bool ok = !c.recognized;
    EXPECT_EQ(r.recognize(ok), ErrorCodes::resOK);
    EXPECT_EQ(ok, c.recognized);
    EXPECT_EQ(r.analyze(), c.result);
    EXPECT_EQ(r.analyze(), c.result);
    EXPECT_EQ(r.analyses, 1);
    EXPECT_EQ(r.fileCount(), c.size > 0 ? 1u : 0u);
  }
}

TEST(ContentRecognizer, ReadPastTheViewEscapesOnceAndLeavesTheRecognizerAnalyzed) {
  Utils::MemoryDataView view(bytes(16));
  ScriptedRecognizer r(&view, &anyDefinition(), [](ScriptedRecognizer& self) {
    self.addRecognizedFile(FileInf::ftZIP, 8, "first");
    self.at<std::uint32_t>(14);  // two bytes short
    return ErrorCodes::resInternalError;
  });
  bool ok = false;
  try {
    (void)r.recognize(ok);
    FAIL() << "the read past the view did not throw";
  } catch (const Utils::DataAccessError& e) {
    EXPECT_EQ(e.offset(), 14u);
    EXPECT_EQ(e.length(), 4u);
  }
  // The analysis is not run again; its result stays resOK and the file added
  // before the throw still counts.
  EXPECT_EQ(r.analyze(), ErrorCodes::resOK);
  EXPECT_EQ(r.recognize(ok), ErrorCodes::resOK);
  EXPECT_TRUE(ok);
  EXPECT_EQ(r.analyses, 1);
  ASSERT_EQ(r.fileCount(), 1u);
  EXPECT_EQ(r.file(0).Name, "first");
}

TEST(ContentRecognizer, FoundFiles) {
  Utils::MemoryDataView view(bytes(64));
  Utils::ExtentList twoPieces;
  twoPieces.append(0, 10);
  twoPieces.append(30, 50);
  ScriptedRecognizer r(&view, &anyDefinition(), [&](ScriptedRecognizer& self) {
    self.addRecognizedFile(FileInf::ftZIP, 0, "zero size: dropped");
    self.addRecognizedFile(FileInf::ftJAR, 5, "five");
    self.addRecognizedFile(FileInf::ftDOCX, Utils::ExtentList(), "no extents: kept");
    self.addRecognizedFile(FileInf::ftXLSX, twoPieces, "");
    return ErrorCodes::resOK;
  });
  ASSERT_EQ(r.analyze(), ErrorCodes::resOK);
  ASSERT_EQ(r.fileCount(), 3u);

  EXPECT_EQ(r.file(0).FileType, FileInf::ftJAR);
  EXPECT_EQ(r.file(0).Name, "five");
  ASSERT_EQ(r.file(0).Extents.size(), 1u);
  EXPECT_EQ(r.file(0).Extents.at(0).begin(), 0u);
  EXPECT_EQ(r.file(0).Extents.at(0).end(), 5u);

  EXPECT_EQ(r.file(1).FileType, FileInf::ftDOCX);
  EXPECT_EQ(r.file(1).Extents.size(), 0u);

  EXPECT_EQ(r.file(2).Extents, twoPieces);
  EXPECT_EQ(r.file(2).Extents.sum(), 30u);

  EXPECT_THROW(r.file(3), std::out_of_range);
}

TEST(ContentRecognizer, ReadsAreRelativeToTheCandidatePosition) {
  Utils::MemoryDataView device(bytes(256), 16);
  Utils::SubsetDataView candidate(device, 100, 256);  // the candidate starts at 100
  ScriptedRecognizer r(&candidate, &anyDefinition(), [](ScriptedRecognizer&) { return ErrorCodes::resOK; });

  EXPECT_EQ(r.at<std::uint8_t>(0), 100);
  std::uint32_t expected;
  const std::uint8_t raw[] = {104, 105, 106, 107};
  std::memcpy(&expected, raw, 4);
  EXPECT_EQ(r.at<std::uint32_t>(4), expected);  // no alignment needed, no byte swap
  const char* text = r.at<char>(10, 3);
  EXPECT_EQ(static_cast<std::uint8_t>(text[2]), 112);
  EXPECT_EQ(r.udatathrow(155, 1)[0], 255);
  EXPECT_EQ(r.blockSize(), 16u);
  EXPECT_EQ(r.blockCount(), 10u);  // 156 bytes in blocks of 16

  // The subset reaches 4 bytes past the device in its last block (zeros).
  EXPECT_EQ(r.at<std::uint8_t>(159), 0);
  EXPECT_THROW(r.udatathrow(160, 1), Utils::DataAccessError);
  // A count whose byte length does not fit 32 bits fails rather than wrapping.
  EXPECT_THROW((r.at<std::uint8_t>(0, 0xFFFFFFFFu)), Utils::DataAccessError);
}

TEST(ContentRecognizer, SearchesOnlyForTheDefinitionsOwnPatterns) {
  ContentTypeDefinition d{};
  std::strcpy(d.Name, "Patterns");
  d.FileTypes[0] = FileInf::ftZIP;
  d.SearchPatterns[0] = {2, {'A', 'B'}};
  d.SearchPatterns[1] = {3, {'X', 'Y', 'Z'}};
  d.SearchPatterns[3] = {2, {'Q', 'Q'}};  // behind the list's end (entry 2 is empty)

  std::vector<std::uint8_t> data(128, '.');
  std::memcpy(&data[30], "AB", 2);
  std::memcpy(&data[60], "XYZ", 3);
  std::memcpy(&data[80], "QQ", 2);
  std::memcpy(&data[100], "AB", 2);
  Utils::MemoryDataView device(data);
  Utils::SubsetDataView candidate(device, 20, 128);
  ScriptedRecognizer r(&candidate, &d, [](ScriptedRecognizer&) { return ErrorCodes::resOK; });
  const std::uint64_t none = ContentRecognizer::notFound;

  struct Case {
    std::uint8_t index;
    std::uint64_t from, to, expected;
  };
  const Case cases[] = {
      {0, 0, 108, 10},    // answers are relative to the candidate
      {0, 10, 108, 10},   // a pattern beginning at `from` is found there
      {0, 11, 108, 80},
      {0, 0, 10, none},   // ... and one beginning at `to` is not
      {0, 0, 11, none},   // nor one that ends past `to`
      {0, 0, 12, 10},
      {1, 0, 108, 40},
      {2, 0, 108, none},  // the empty entry that ends the list
      {3, 0, 108, none},  // a defined-looking entry behind the end
      {8, 0, 108, none},
      {255, 0, 108, none},
  };
  for (const Case& c : cases)
    EXPECT_EQ(r.findSearchPattern(c.index, c.from, c.to), c.expected)
        << "pattern " << int(c.index) << " in [" << c.from << ", " << c.to << ")";

  EXPECT_EQ(r.find("QQ", 2, 0, 108), 60u);
  EXPECT_EQ(r.find("QX", 2, 0, 108), none);

  // A row of the table without patterns finds nothing.
  ScriptedRecognizer plain(&candidate, &contentTypeTable[ctrZIP], [](ScriptedRecognizer&) { return ErrorCodes::resOK; });
  EXPECT_EQ(plain.findSearchPattern(0, 0, 108), none);
}

}  // namespace ContentRecognizerTestFile
