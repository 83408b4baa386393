#include "pages/CustomerName.h"

#include <gtest/gtest.h>

#include <string>

namespace CustomerNameTestFile {

namespace {

struct NameCase {
  const char* FName;
  std::wstring FTyped;
  std::wstring FTrimmed;
  bool FAcceptable;
};

class CustomerNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CustomerNameTest, TrailingWhiteSpaceGoesAndOnlyOneFolderNameIsAccepted) {
  const auto& c = GetParam();
  EXPECT_EQ(CustomerName::trimmed(c.FTyped), c.FTrimmed);
  EXPECT_EQ(CustomerName::isAcceptable(c.FTyped), c.FAcceptable);
}

INSTANTIATE_TEST_SUITE_P(Names, CustomerNameTest, ::testing::Values(
  //       name                typed                  stored             Next
  NameCase{"Empty",            L"",                   L"",               false},
  NameCase{"OnlyWhiteSpace",   L" \t\r\n\v\f ",       L"",               false},
  NameCase{"OneLetter",        L"M",                  L"M",              true},
  NameCase{"LeadingKept",      L"  Smith",            L"  Smith",        true},
  NameCase{"TrailingTrimmed",  L"Smith \t\n",         L"Smith",          true},
  NameCase{"NoBreakSpace",     L"\u00A0",             L"\u00A0",         true},
  NameCase{"Umlaut",           L"M\u00FCller",        L"M\u00FCller",    true},
  NameCase{"InnerSpace",       L"Anna Smith",         L"Anna Smith",     true},
  NameCase{"ParentPath",       L"../x",               L"../x",           false},
  NameCase{"Slash",            L"a/b",                L"a/b",            false},
  NameCase{"Backslash",        L"a\\b",               L"a\\b",           false},
  NameCase{"DotDot",           L"..",                 L"..",             false},
  NameCase{"DotDotTrailing",   L".. ",                L"..",             false},
  NameCase{"Dot",              L".",                  L".",              false},
  NameCase{"DotsInName",       L"...",                L"...",            true}),
  [](const auto& i) { return std::string(i.param.FName); });

}  // namespace

}  // namespace CustomerNameTestFile
