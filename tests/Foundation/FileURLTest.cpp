#include "Foundation/FileURL.h"

#include <gtest/gtest.h>

#include <string>

namespace FileURLTestFile {

namespace {

struct URLCase {
  const char* FName;
  std::string FPath;
  std::string FExpected;
};

class FileURLTest : public ::testing::TestWithParam<URLCase> {};

// A browser given the address must open exactly the folder we name: every
// character that means something in a URL, or is not ASCII, travels encoded.
TEST_P(FileURLTest, EncodesEveryByteThatIsNotPlainInAPath) {
  const auto& c = GetParam();
  EXPECT_EQ(Files::fileURL(c.FPath), c.FExpected);
}

INSTANTIATE_TEST_SUITE_P(Paths, FileURLTest, ::testing::Values(
    //     name              path                                   expected
    URLCase{"Plain",         "/usr/share/vx5",                      "file:///usr/share/vx5"},
    URLCase{"Unreserved",    "/a-b.c_d~e/F9",                       "file:///a-b.c_d~e/F9"},
    URLCase{"Space",         "/home/Ann Lee/My Apps",               "file:///home/Ann%20Lee/My%20Apps"},
    URLCase{"NonASCII",      "/home/J\xC3\xBCrgen/\xE5\x86\x99\xE7\x9C\x9F",
                                                                    "file:///home/J%C3%BCrgen/%E5%86%99%E7%9C%9F"},
    URLCase{"Fragment",      "/opt/C#/vx5",                         "file:///opt/C%23/vx5"},
    URLCase{"Percent",       "/opt/100%/vx5",                       "file:///opt/100%25/vx5"},
    URLCase{"AlreadyEncoded","/opt/a%20b",                          "file:///opt/a%2520b"},
    URLCase{"Query",         "/opt/why?/vx5",                       "file:///opt/why%3F/vx5"},
    URLCase{"OtherSyntax",   "/a&b;c=d+e:f@g,h'i(j)[k]\\l",         "file:///a%26b%3Bc%3Dd%2Be%3Af%40g%2Ch%27i%28j%29%5Bk%5D%5Cl"},
    URLCase{"Controls",      "/a\nb\tc\x7F",                     "file:///a%0Ab%09c%7F"},
    URLCase{"Relative",      "share/vx5",                           ""},
    URLCase{"Empty",         "",                                    ""}),
    [](const auto& i) { return std::string(i.param.FName); });

}  // namespace

}  // namespace FileURLTestFile
