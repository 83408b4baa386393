#include "Foundation/PathNames.h"

#include <gtest/gtest.h>

#include <string>

#include "Foundation/UnicodeConversion.h"

namespace PathNamesTestFile {

namespace {

struct PathCase {
  const char* FName;
  std::string (*FNarrow)(const std::string&);
  std::wstring (*FWide)(const std::wstring&);
  std::string FInput;
  std::string FExpected;
};

class PathNamesTest : public ::testing::TestWithParam<PathCase> {};

// Both character types follow the same rules.
TEST_P(PathNamesTest, SplitsPaths) {
  const auto& c = GetParam();
  EXPECT_EQ(c.FNarrow(c.FInput), c.FExpected);
  EXPECT_EQ(c.FWide(Utils::utf8ToWide(c.FInput)), Utils::utf8ToWide(c.FExpected));
}

std::string (*const ext)(const std::string&) = Files::extension;
std::wstring (*const wext)(const std::wstring&) = Files::extension;
std::string (*const dir)(const std::string&) = Files::directoryOf;
std::wstring (*const wdir)(const std::wstring&) = Files::directoryOf;
std::string (*const file)(const std::string&) = Files::fileNameOf;
std::wstring (*const wfile)(const std::wstring&) = Files::fileNameOf;
std::string (*const base)(const std::string&) = Files::baseNameOf;
std::wstring (*const wbase)(const std::wstring&) = Files::baseNameOf;

INSTANTIATE_TEST_SUITE_P(Splitting, PathNamesTest, ::testing::Values(
    //       name                    function     input                     expected
    PathCase{"ExtensionOfArchive",   ext, wext,   "archive.tar.gz",         "gz"},
    PathCase{"ExtensionSpansDirs",   ext, wext,   "/dir.d/file",            "d/file"},
    PathCase{"NoExtension",          ext, wext,   "/dir/file",              ""},
    PathCase{"DirectoryOfPath",      dir, wdir,   "/x/y/archive.tar.gz",    "/x/y"},
    PathCase{"DirectoryOfRootFile",  dir, wdir,   "/name",                  ""},
    PathCase{"DirectoryOfBareName",  dir, wdir,   "name",                   ""},
    PathCase{"FileNameOfPath",       file, wfile, "/x/caf\xC3\xA9.jpg",     "caf\xC3\xA9.jpg"},
    PathCase{"FileNameOfBareName",   file, wfile, "name",                   "name"},
    PathCase{"FileNameOfDirectory",  file, wfile, "/x/",                    ""},
    PathCase{"BaseNameOfArchive",    base, wbase, "/x/archive.tar.gz",      "archive.tar"},
    PathCase{"BaseNameDotInDir",     base, wbase, "/x.d/name",              "name"},
    PathCase{"BaseNameOfDotFile",    base, wbase, "/home/.profile",         ""}),
  [](const auto& i) { return std::string(i.param.FName); });

TEST(PathNamesTest, NormalizeSeparatorsCollapsesRunsAndBackslashes) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\\\\b//c", "a/b/c"}, {"//server/x", "/server/x"}, {"a/", "a/"}, {"\\", "/"}, {"", ""}, {"a/\\/b", "a/b"}};
  for (const auto& [input, expected] : cases) {
    std::string narrow = input;
    Files::normalizeSeparators(narrow);
    EXPECT_EQ(narrow, expected) << input;
    std::wstring wide = Utils::utf8ToWide(input);
    Files::normalizeSeparators(wide);
    EXPECT_EQ(wide, Utils::utf8ToWide(expected)) << input;
  }
}

}  // namespace

}  // namespace PathNamesTestFile
