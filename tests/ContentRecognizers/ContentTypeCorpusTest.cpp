// The check of the whole content-type register: every row of the table has
// a real file that the content scan finds whole with its type, or the reason
// why it has none; laid in random data and on a FAT32 volume (some deleted),
// every one of those files comes back at its place, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BlockIO/MemoryDataView.h"
#include "ContentAnalysis/ContentTypeRegister.h"
#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ContentTypeRegistrations.h"
#include "TestKit/ContentTypeCorpus.h"
#include "TestKit/RecognizerRun.h"

namespace ContentTypeCorpusTestFile {

using namespace ContentRecognition;
using TestKit::CorpusImage;
using TestKit::CorpusRow;
using TestKit::CorpusState;
using TestKit::FoundFile;

namespace {

std::vector<bool> registeredRows() {
  ContentTypeRegister& reg = defaultContentTypeRegister();
  std::vector<bool> registered(contentTypeRowCount, false);
  for (std::uint32_t i = 0; i < reg.count(); ++i) {
    const std::ptrdiff_t row = reg.contentTypeDefinition(i) - contentTypeTable;
    if (row >= 0 && row < static_cast<std::ptrdiff_t>(contentTypeRowCount))
      registered[static_cast<std::size_t>(row)] = true;
  }
  return registered;
}

// The scan found exactly the expected files; each delivers the bytes laid.
void expectCorpusFound(const CorpusImage& corpus, const std::vector<FoundFile>& found) {
  const auto contains = [](const std::vector<FoundFile>& files, const FoundFile& f) {
    return std::find(files.begin(), files.end(), f) != files.end();
  };
  for (std::size_t i = 0; i < corpus.expected.size(); ++i) {
    EXPECT_TRUE(contains(found, corpus.expected[i]))
        << corpus.rows[i]->file << ": " << ::testing::PrintToString(corpus.expected[i]) << " not found";
  }
  for (const FoundFile& f : found)
    EXPECT_TRUE(contains(corpus.expected, f)) << "found " << ::testing::PrintToString(f) << ", no corpus file";
  EXPECT_EQ(found.size(), corpus.expected.size());
  for (std::size_t i = 0; i < corpus.expected.size(); ++i) {
    const CorpusRow& row = *corpus.rows[i];
    SCOPED_TRACE(row.file);
    const std::vector<std::uint8_t> laid = TestKit::corpusBytes(row);
    const std::vector<std::uint8_t> delivered = corpus.image.bytesOf(corpus.expected[i]);
    ASSERT_GE(delivered.size(), std::min(laid.size(), corpus.expected[i].size()));
    EXPECT_TRUE(std::equal(laid.begin(),
                           laid.begin() + static_cast<std::ptrdiff_t>(std::min(laid.size(), delivered.size())),
                           delivered.begin()));
  }
}

}  // namespace

TEST(ContentTypeCorpus, EveryRowHasAFileOrTheReasonWhyNot) {
  const std::vector<CorpusRow>& corpus = TestKit::contentTypeCorpus();
  const std::vector<bool> registered = registeredRows();
  ASSERT_EQ(corpus.size(), std::size_t{contentTypeRowCount});
  int files = 0;
  for (std::uint32_t row = 0; row < contentTypeRowCount; ++row) {
    const CorpusRow& c = corpus[row];
    SCOPED_TRACE(contentTypeClassNames[row]);
    // In the table's order: a row left out or listed twice shifts the rest.
    ASSERT_EQ(c.row, row) << "the corpus lists " << contentTypeClassNames[c.row] << " here";
    const ContentTypeDefinition& definition = contentTypeTable[row];
    EXPECT_EQ(registered[row], c.state != CorpusState::NotRegistered);
    if (c.state != CorpusState::File) {
      EXPECT_STRNE(c.reason, "") << "no file and no reason";
      EXPECT_STREQ(c.file, "");
      continue;
    }
    ++files;
    EXPECT_STRNE(c.file, "") << "a file row without a file";
    const auto& types = definition.FileTypes;
    EXPECT_NE(std::find(std::begin(types), std::end(types), c.fileType), std::end(types))
        << FileInf::fileTypeName(c.fileType) << " is not a file type of " << definition.Name;
    // Not below the smallest file its type keeps.
    EXPECT_GE(TestKit::corpusBytes(c).size(), definition.MinAllowedSize);
  }
  EXPECT_EQ(TestKit::corpusFiles().size(), static_cast<std::size_t>(files));
}

TEST(ContentTypeCorpus, EachFileFoundWholeAtSectorStartsInRandomData) {
  const CorpusImage corpus = TestKit::corpusInRandomData();
  Utils::MemoryDataView view = corpus.image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  expectCorpusFound(corpus, outcome.files);
}

TEST(ContentTypeCorpus, EachFileFoundWholeOnAFat32VolumeDeletedOrNot) {
  const CorpusImage corpus = TestKit::corpusOnFat32Volume();
  Utils::MemoryDataView view = corpus.image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  expectCorpusFound(corpus, outcome.files);
}

}  // namespace ContentTypeCorpusTestFile
