// vx5-recover's arguments: what each option sets, and what is refused before
// anything is opened (exit 2).

#include "CommandLine/RecoverOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace RecoverOptionsTestFile {

namespace {

using CommandLine::RecoverOptions;

struct AcceptedCase {
  const char* FName;
  std::vector<std::string> FArguments;
  std::function<void(const RecoverOptions&)> FCheck;
};
void PrintTo(const AcceptedCase& c, std::ostream* out) { *out << c.FName; }

class AcceptedArgumentsTest : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedArgumentsTest, SetTheOptions) {
  const CommandLine::ParsedArguments parsed = CommandLine::parseRecoverArguments(GetParam().FArguments);
  ASSERT_EQ(parsed.FError, "");
  GetParam().FCheck(parsed.FOptions);
}

INSTANTIATE_TEST_SUITE_P(Arguments, AcceptedArgumentsTest, ::testing::Values(
  AcceptedCase{"TheWizardsScanByDefault", {"card.img", "out"}, [](const RecoverOptions& o) {
    EXPECT_EQ(o.FAction, RecoverOptions::EAction::scan);
    EXPECT_EQ(o.FSource, "card.img");
    EXPECT_EQ(o.FOutput, "out");
    EXPECT_TRUE(o.FFileSystems);
    EXPECT_TRUE(o.FReassembly);
    EXPECT_FALSE(o.FDeletedOnly);
    EXPECT_TRUE(o.FTypes.empty());
    EXPECT_EQ(o.FCacheMiB, RecoverOptions::defaultCacheMiB);
    EXPECT_EQ(o.FThreads, 0u);
    EXPECT_EQ(o.FWriters, 1u);
    EXPECT_FALSE(o.FQuiet);
    EXPECT_EQ(o.FReport, "");
    EXPECT_EQ(o.FFsSearch, RecoverOptions::EFsSearch::whenNeeded);
    EXPECT_FALSE(o.FHashes.FMd5);
    EXPECT_FALSE(o.FHashes.FSha1);
    EXPECT_TRUE(o.FHashes.FSha256);
  }},
  AcceptedCase{"HashAllThree", {"--hash", "md5,sha1,sha256", "a", "b"}, [](const RecoverOptions& o) {
    EXPECT_TRUE(o.FHashes.FMd5);
    EXPECT_TRUE(o.FHashes.FSha1);
    EXPECT_TRUE(o.FHashes.FSha256);
  }},
  AcceptedCase{"HashMd5Only", {"--hash=md5", "a", "b"}, [](const RecoverOptions& o) {
    EXPECT_TRUE(o.FHashes.FMd5);
    EXPECT_FALSE(o.FHashes.FSha1);
    EXPECT_FALSE(o.FHashes.FSha256);
  }},
  AcceptedCase{"FsSearchQuick", {"--fs-search", "quick", "a", "b"}, [](const RecoverOptions& o) {
    EXPECT_EQ(o.FFsSearch, RecoverOptions::EFsSearch::quick);
  }},
  AcceptedCase{"FsSearchFull", {"--fs-search=full", "a", "b"}, [](const RecoverOptions& o) {
    EXPECT_EQ(o.FFsSearch, RecoverOptions::EFsSearch::full);
  }},
  AcceptedCase{"EveryOption", {"--types", "ExifJPEG,,PNG", "--no-reassembly", "--deleted-only", "--threads", "4",
                               "--writers", "3", "--cache-mib=128", "--report", "r.xml", "-q", "/dev/sdb", "out"},
               [](const RecoverOptions& o) {
    EXPECT_EQ(o.FTypes, (std::vector<std::string>{"ExifJPEG", "PNG"}));
    EXPECT_FALSE(o.FReassembly);
    EXPECT_TRUE(o.FDeletedOnly);
    EXPECT_EQ(o.FThreads, 4u);
    EXPECT_EQ(o.FWriters, 3u);
    EXPECT_EQ(o.FCacheMiB, 128u);
    EXPECT_EQ(o.FReport, "r.xml");
    EXPECT_TRUE(o.FQuiet);
    EXPECT_EQ(o.FSource, "/dev/sdb");
  }},
  AcceptedCase{"LogFileAndVerbose", {"--log=run.log", "--verbose", "a", "b"}, [](const RecoverOptions& o) {
    EXPECT_EQ(o.FLog, "run.log");
    EXPECT_TRUE(o.FVerbose);
  }},
  AcceptedCase{"Partition", {"--partition", "2", "a", "b"}, [](const RecoverOptions& o) {
    EXPECT_EQ(o.FPartition, std::optional<std::uint32_t>(2));
    EXPECT_FALSE(o.FOffset.has_value());
  }},
  AcceptedCase{"Offset", {"--offset=1048576", "a", "b"}, [](const RecoverOptions& o) {
    EXPECT_EQ(o.FOffset, std::optional<std::uint64_t>(1048576));
  }},
  AcceptedCase{"ListFilesTakesASourceOnly", {"--list-files", "--format=csv", "card.img"}, [](const RecoverOptions& o) {
    EXPECT_TRUE(o.FListFiles);
    EXPECT_EQ(o.FListFormat, CommandLine::EListFormat::csv);
    EXPECT_EQ(o.FSource, "card.img");
    EXPECT_EQ(o.FOutput, "");
  }},
  AcceptedCase{"ContentOnly", {"--no-file-systems", "-t", "PNG", "a", "b"}, [](const RecoverOptions& o) {
    EXPECT_FALSE(o.FFileSystems);
    EXPECT_EQ(o.FTypes, std::vector<std::string>{"PNG"});
  }},
  AcceptedCase{"PathsAfterDoubleDash", {"--", "-card.img", "--out"}, [](const RecoverOptions& o) {
    EXPECT_EQ(o.FSource, "-card.img");
    EXPECT_EQ(o.FOutput, "--out");
  }},
  AcceptedCase{"List", {"--list"}, [](const RecoverOptions& o) {
    EXPECT_EQ(o.FAction, RecoverOptions::EAction::listDevices);
  }},
  AcceptedCase{"HelpWinsOverAnythingElse", {"x", "--help", "--no-such"}, [](const RecoverOptions& o) {
    EXPECT_EQ(o.FAction, RecoverOptions::EAction::help);
  }},
  AcceptedCase{"VersionWinsOverAllButHelp", {"x", "--version", "--no-such"}, [](const RecoverOptions& o) {
    EXPECT_EQ(o.FAction, RecoverOptions::EAction::version);
  }}),
  [](const auto& i) { return std::string(i.param.FName); });

struct RefusedCase {
  const char* FName;
  std::vector<std::string> FArguments;
  const char* FError;  // a part of the reason
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.FName; }

class RefusedArgumentsTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedArgumentsTest, SayWhy) {
  const CommandLine::ParsedArguments parsed = CommandLine::parseRecoverArguments(GetParam().FArguments);
  EXPECT_NE(parsed.FError.find(GetParam().FError), std::string::npos) << parsed.FError;
}

INSTANTIATE_TEST_SUITE_P(Arguments, RefusedArgumentsTest, ::testing::Values(
  RefusedCase{"Nothing", {}, "a source and an output folder are needed"},
  RefusedCase{"NoOutputFolder", {"card.img"}, "a source and an output folder are needed"},
  RefusedCase{"ThreePaths", {"a", "b", "c"}, "too many arguments: c"},
  RefusedCase{"EmptyPath", {"", "out"}, "an empty path"},
  RefusedCase{"UnknownOption", {"--fast", "a", "b"}, "unknown option --fast"},
  RefusedCase{"ValueMissing", {"a", "b", "--types"}, "--types needs a value"},
  RefusedCase{"LogWithoutName", {"--log=", "a", "b"}, "--log needs a file name"},
  RefusedCase{"PartitionZero", {"--partition", "0", "a", "b"}, "--partition takes"},
  RefusedCase{"OffsetNegative", {"--offset=-512", "a", "b"}, "--offset takes"},
  RefusedCase{"PartitionAndOffset", {"--partition", "1", "--offset", "0", "a", "b"}, "exclude each other"},
  RefusedCase{"ListFilesWithAFolder", {"--list-files", "a", "b"}, "too many arguments: b"},
  RefusedCase{"ListFilesWithAReport", {"--list-files", "--report", "r.xml", "a"}, "--list-files writes no report"},
  RefusedCase{"FormatAlone", {"--format", "csv", "a", "b"}, "--format needs --list-files"},
  RefusedCase{"FormatUnknown", {"--list-files", "--format", "xml", "a"}, "--format takes text, jsonl or csv"},
  RefusedCase{"NoTypes", {"--types", ",", "a", "b"}, "--types names no file type"},
  RefusedCase{"CacheZero", {"--cache-mib", "0", "a", "b"}, "--cache-mib takes"},
  RefusedCase{"CacheWraps", {"--cache-mib", "4294967297", "a", "b"}, "--cache-mib takes"},
  RefusedCase{"CacheWithJunk", {"--cache-mib", "64k", "a", "b"}, "--cache-mib takes"},
  RefusedCase{"CacheNegative", {"--cache-mib=-1", "a", "b"}, "--cache-mib takes"},
  RefusedCase{"CacheLeadingSpace", {"--cache-mib", " 64", "a", "b"}, "--cache-mib takes"},
  RefusedCase{"ThreadsTooMany", {"--threads", "257", "a", "b"}, "--threads takes"},
  RefusedCase{"WritersNone", {"--writers=0", "a", "b"}, "--writers takes"},
  RefusedCase{"WritersTooMany", {"--writers", "17", "a", "b"}, "--writers takes"},
  RefusedCase{"GivenTwice", {"-q", "--quiet", "a", "b"}, "--quiet is given twice"},
  RefusedCase{"ValueOnASwitch", {"--quiet=yes", "a", "b"}, "--quiet takes no value"},
  RefusedCase{"DeletedOnlyWithoutFileSystems", {"--deleted-only", "--no-file-systems", "a", "b"},
              "--deleted-only needs the file-system part"},
  RefusedCase{"FsSearchUnknown", {"--fs-search", "deep", "a", "b"}, "--fs-search takes quick or full: deep"},
  RefusedCase{"FsSearchWithoutFileSystems", {"--fs-search", "full", "--no-file-systems", "a", "b"},
              "--fs-search needs the file-system part"},
  RefusedCase{"HashUnknown", {"--hash", "md5,crc32", "a", "b"},
              "--hash takes md5, sha1 and sha256, separated by commas: crc32"},
  RefusedCase{"HashUpperCase", {"--hash", "SHA256", "a", "b"}, "--hash takes md5, sha1 and sha256"},
  RefusedCase{"HashNone", {"--hash", ",", "a", "b"}, "--hash names no hash"},
  RefusedCase{"HashWithListFiles", {"--list-files", "--hash", "md5", "a"}, "--list-files writes nothing to hash"},
  RefusedCase{"ListWithPaths", {"--list", "a"}, "--list and --list-types take nothing else"}),
  [](const auto& i) { return std::string(i.param.FName); });

}  // namespace

}  // namespace RecoverOptionsTestFile
