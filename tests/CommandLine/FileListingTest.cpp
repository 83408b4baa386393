// --list-files' lines: every field in each form, and names that would break
// a naive writer (commas, quotes, line ends, tabs, backslashes, control
// characters) escaped so that a CSV or JSON reader gets them back whole.

#include "CommandLine/DfxmlReport.h"
#include "CommandLine/FileListing.h"

#include <gtest/gtest.h>

#include <string>

namespace FileListingTestFile {

namespace {

using CommandLine::EListFormat;

CommandLine::FoundFileRecord record(const std::string& path) {
  CommandLine::FoundFileRecord r;
  r.FOriginalPath = path;
  r.FSize = 5000;
  r.FState = VX::rsDeleted;
  r.FTypeName = "ExifJPEG";
  r.FByteRuns = {{1048576, 4096}, {2097152, 904}};
  return r;
}

struct LineCase {
  const char* FName;
  std::string FPath;
  EListFormat FFormat;
  std::string FLine;
};
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.FName; }

class ListingLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ListingLineTest, EscapesForItsForm) {
  EXPECT_EQ(CommandLine::listingLine(record(GetParam().FPath), GetParam().FFormat), GetParam().FLine);
}

INSTANTIATE_TEST_SUITE_P(Lines, ListingLineTest, ::testing::Values(
  LineCase{"PlainText", "DCIM/IMG_1.JPG", EListFormat::text,
           "IMG_1.JPG\tDCIM/IMG_1.JPG\t5000\tdeleted\tExifJPEG\t1048576+4096 2097152+904\n"},
  LineCase{"PlainJson", "DCIM/IMG_1.JPG", EListFormat::jsonl,
           "{\"name\":\"IMG_1.JPG\",\"original_path\":\"DCIM/IMG_1.JPG\",\"size\":5000,\"state\":\"deleted\","
           "\"type\":\"ExifJPEG\",\"runs\":[[1048576,4096],[2097152,904]]}\n"},
  LineCase{"PlainCsv", "DCIM/IMG_1.JPG", EListFormat::csv,
           "IMG_1.JPG,DCIM/IMG_1.JPG,5000,deleted,ExifJPEG,1048576+4096 2097152+904\r\n"},
  LineCase{"HostileText", "a\\b/x,\"y\"\n\tz\x01.JPG", EListFormat::text,
           "x,\"y\"\\n\\tz\\x01.JPG\ta\\\\b/x,\"y\"\\n\\tz\\x01.JPG\t5000\tdeleted\tExifJPEG\t1048576+4096 2097152+904\n"},
  LineCase{"HostileJson", "a\\b/x,\"y\"\n\tz\x01.JPG", EListFormat::jsonl,
           "{\"name\":\"x,\\\"y\\\"\\n\\tz\\\\x01.JPG\",\"original_path\":\"a\\\\\\\\b/x,\\\"y\\\"\\n\\tz\\\\x01.JPG\","
           "\"size\":5000,\"state\":\"deleted\",\"type\":\"ExifJPEG\",\"runs\":[[1048576,4096],[2097152,904]]}\n"},
  LineCase{"HostileCsv", "a\\b/x,\"y\"\n\tz.JPG", EListFormat::csv,
           "\"x,\"\"y\"\"\n\tz.JPG\",\"a\\\\b/x,\"\"y\"\"\n\tz.JPG\",5000,deleted,ExifJPEG,1048576+4096 2097152+904\r\n"}),
  [](const auto& i) { return std::string(i.param.FName); });

// Bytes that are not UTF-8 (a Latin-1 name, a broken one) are written as
// \xHH and a backslash as \\, so each form gives the exact bytes back.
TEST(ListingLineTest, EscapesBytesThatAreNotUtf8Reversibly) {
  const std::string path = "DCIM/caf\xE9\xFF\\x41.JPG";
  const std::string escaped = "DCIM/caf\\xe9\\xff\\\\x41.JPG";
  EXPECT_EQ(CommandLine::bytesEscaped(path), escaped);
  EXPECT_EQ(CommandLine::bytesUnescaped(escaped), path);
  // JSON doubles each backslash once more; CSV keeps the text as it is.
  std::string json = escaped;
  for (std::size_t at = 0; (at = json.find('\\', at)) != std::string::npos; at += 2) json.insert(at, 1, '\\');
  const std::string jsonLine = CommandLine::listingLine(record(path), EListFormat::jsonl);
  EXPECT_NE(jsonLine.find("\"original_path\":\"" + json + "\""), std::string::npos) << jsonLine;
  const std::string csvLine = CommandLine::listingLine(record(path), EListFormat::csv);
  EXPECT_EQ(csvLine.rfind("caf\\xe9\\xff\\\\x41.JPG," + escaped + ",5000,", 0), 0u) << csvLine;
  const std::string textLine = CommandLine::listingLine(record(path), EListFormat::text);
  EXPECT_EQ(textLine.rfind("caf\\xe9\\xff\\\\x41.JPG\t" + escaped + "\t", 0), 0u) << textLine;
  // Well-formed UTF-8 is kept; a truncated or overlong sequence is not.
  EXPECT_EQ(CommandLine::bytesEscaped("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(CommandLine::bytesEscaped("\xC3"), "\\xc3");
  EXPECT_EQ(CommandLine::bytesEscaped("\xC0\xAF"), "\\xc0\\xaf");
  for (const std::string& bytes : {std::string("\xC3"), std::string("a\\\\b\x01\x7F\xED\xA0\x80"), std::string(1, '\0')})
    EXPECT_EQ(CommandLine::bytesUnescaped(CommandLine::bytesEscaped(bytes)), bytes);
}

// A file found by its content has no name or path; one without runs lists none.
TEST(ListingLineTest, FoundByContentHasEmptyNameAndPath) {
  CommandLine::FoundFileRecord carved;
  carved.FSize = 10;
  EXPECT_EQ(CommandLine::listingLine(carved, EListFormat::jsonl),
            "{\"name\":\"\",\"original_path\":\"\",\"size\":10,\"state\":\"carved\",\"type\":\"\",\"runs\":[]}\n");
  EXPECT_EQ(CommandLine::listingLine(carved, EListFormat::csv), ",,10,carved,,\r\n");
  EXPECT_EQ(CommandLine::listingHeader(EListFormat::csv), "name,original_path,size,state,type,runs\r\n");
  EXPECT_EQ(CommandLine::listingHeader(EListFormat::jsonl), "");
}

}  // namespace

}  // namespace FileListingTestFile
