// The ZIP and Paint Shop Pro recognizers over real files (shared samples;
// zip and jar archives from tools/fixtures/make-archive-fixtures.sh) and
// variants of them: Office, OpenDocument and Java archives are ZIP archives
// of their whole size; an archive without its central directory is found to
// where its members end.
#include "ContentRecognizers/ContentRecognizerPaintShopPro.h"
#include "ContentRecognizers/ContentRecognizerZIP.h"

#include "BlockIO/MemoryDataView.h"
#include "Foundation/ByteOrder.h"
#include "TestKit/ByteConcat.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentRecognizerZIPTestFile {

using namespace ContentRecognition;
using TestKit::FoundFile;
using Bytes = std::vector<std::uint8_t>;

namespace {

const char* const kZIP = "ZIP Archive";

Bytes sample(const char* name) { return TestKit::readFileBytes(TestKit::samplePath(name)); }
Bytes archive(const char* name) { return TestKit::readFileBytes(TestKit::fixturePath(std::string("archives/") + name)); }

Bytes head(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

// Where the end-of-central-directory record and the central directory begin.
std::size_t endRecordAt(const Bytes& zip) {
  for (std::size_t at = zip.size() - 22;; --at)
    if (Utils::loadLE32(&zip[at]) == 0x06054B50) return at;
}
std::size_t centralDirectoryAt(const Bytes& zip) { return Utils::loadLE32(&zip[endRecordAt(zip) + 16]); }

const Bytes kFiller(2000, 0x41);  // no ZIP record begins in it

TestKit::RecognizerOutcome runZip(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes, 1);
  return TestKit::runRecognizer(&ContentRecognizerZIP::create, view);
}

}  // namespace

TEST(ContentRecognizerZIP, ArchivesOfEveryKindAreZipOfTheirWholeSize) {
  const std::pair<const char*, Bytes> files[] = {
      {"OOXML.docx", sample("OOXML.docx")},    {"OpenDoc.ods", sample("OpenDoc.ods")},
      {"iWork.numbers", sample("iWork.numbers")}, {"app.jar", archive("app.jar")},
      {"commented.zip", archive("commented.zip")}, {"piped.zip", archive("piped.zip")},
  };
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    EXPECT_EQ(runZip(file + kFiller).files, (std::vector<FoundFile>{{kZIP, FileInf::ftZIP, {{0, file.size()}}}}));
  }
}

TEST(ContentRecognizerZIP, EndRecordAndMembersCases) {
  const Bytes zip = archive("commented.zip");
  const std::size_t directory = centralDirectoryAt(zip);
  ASSERT_GT(zip.size(), endRecordAt(zip) + 22);  // a comment follows the record
  Bytes longName = zip;
  longName[26] = 0x01;  // the first member's name length: 2049
  longName[27] = 0x08;
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t delivered;  // 0: none
  };
  const Case cases[] = {
      // The end record is there, its comment not all: the archive is
      // delivered as far as the data goes.
      {"comment cut by the end of the data", head(zip, zip.size() - 10), zip.size() - 10},
      // No central directory where the members end: the archive ends with them.
      {"members followed by other data", head(zip, directory) + kFiller, directory},
      // The walk stops before the member that the data cuts: the whole
      // members before it are what can be recovered.
      {"members cut short", head(zip, directory / 2), 3753},
      {"first name longer than 2048 bytes", longName, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = runZip(c.bytes);
    if (c.delivered == 0) {
      EXPECT_FALSE(outcome.claimed());
    } else {
      EXPECT_EQ(outcome.files, (std::vector<FoundFile>{{kZIP, FileInf::ftZIP, {{0, c.delivered}}}}));
    }
  }
}

TEST(ContentRecognizerPaintShopPro, SampleAndAForeignSignatureTail) {
  const Bytes file = sample("PSP.psp");
  {
    const Bytes bytes = file + kFiller;
    Utils::MemoryDataView view(bytes, 1);
    EXPECT_EQ(TestKit::runRecognizer(&ContentRecognizerPaintShopPro::create, view).files,
              (std::vector<FoundFile>{{"Paint Shop Pro Image", FileInf::ftPSP, {{0, file.size()}}}}));
  }
  // "Paint Shop Pro I" matched, the rest of the file signature not: no file,
  // so the scan goes on with the next candidate there.
  for (std::size_t at : {16u, 25u, 26u, 31u}) {
    SCOPED_TRACE(at);
    Bytes bytes = file + kFiller;
    bytes[at] ^= 0x20;
    Utils::MemoryDataView view(bytes, 1);
    EXPECT_FALSE(TestKit::runRecognizer(&ContentRecognizerPaintShopPro::create, view).claimed());
  }
}

}  // namespace ContentRecognizerZIPTestFile
