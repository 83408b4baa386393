#include "Foundation/CPPTypeName.h"
#include "Foundation/ReadableTypeName.h"

#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace ReadableTypeNameTestFile {

namespace ReadableNameFixture {
class SingleInstance {};
namespace {
class Hidden {};
}  // namespace
template <typename T>
class ThreadQueue {};
struct ScanThreadEvent {};
}  // namespace ReadableNameFixture

namespace {

struct ReductionCase {
  const char* FName;
  std::string FDemangled;
  std::string FExpected;
  const char* FLoggedError;  // start of the error message, or null when none is logged
};

class TypeNameReductionTest : public ::testing::TestWithParam<ReductionCase> {};

TEST_P(TypeNameReductionTest, ReducesOrFallsBackToTheDemangledText) {
  const ReductionCase& c = GetParam();
  TestKit::LogCapture capture;
  EXPECT_EQ(Utils::CPPTypeName(c.FDemangled).reducedName(), c.FExpected);
  const std::vector<std::string> messages = capture.messages();
  if (!c.FLoggedError) {
    EXPECT_TRUE(messages.empty()) << messages.front();
    return;
  }
  ASSERT_FALSE(messages.empty());
  // The failing reduction names itself as the line's instance.
  EXPECT_NE(messages.back().find("this=[CPPTypeName: OriginalName="), std::string::npos) << messages.back();
  EXPECT_NE(messages.back().find(std::string("]: ") + c.FLoggedError), std::string::npos) << messages.back();
}

const std::string kLibcxxString =
    "std::__1::basic_string<char, std::__1::char_traits<char>, std::__1::allocator<char> >";

INSTANTIATE_TEST_SUITE_P(
    Names, TypeNameReductionTest,
    ::testing::Values(
        ReductionCase{"Qualified", "Utils::SingleInstance", "SingleInstance", nullptr},
        ReductionCase{"ClassKeyword", "class Utils::SingleInstance", "SingleInstance", nullptr},
        ReductionCase{"AnonymousNamespace", "Utils::(anonymous namespace)::CPPTypeName",
                      "(anonymous namespace)::CPPTypeName", nullptr},
        ReductionCase{"LibcxxString", kLibcxxString, "string", nullptr},
        ReductionCase{"LibstdcxxString",
                      "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >", "string",
                      nullptr},
        ReductionCase{"WideStringStream",
                      "std::__1::basic_stringstream<wchar_t, std::__1::char_traits<wchar_t>, "
                      "std::__1::allocator<wchar_t> >",
                      "wstringstream", nullptr},
        ReductionCase{"VectorOfStrings",
                      "std::__1::vector<" + kLibcxxString + ", std::__1::allocator<" + kLibcxxString + " > >",
                      "vector<string>", nullptr},
        ReductionCase{"MapOfStrings",
                      "std::__1::map<int, " + kLibcxxString +
                          ", std::__1::less<int>, std::__1::allocator<std::__1::pair<int const, " + kLibcxxString +
                          " > > >",
                      "map<int,string>", nullptr},
        ReductionCase{"PointerArgument", "Threads::ThreadQueue<VXApp::ScanThreadEvent*>",
                      "ThreadQueue<ScanThreadEvent*>", nullptr},
        ReductionCase{"EnumCastArgument", "Log::ObjectLogSpecializedValue<Utils::SingleInstance, (Log::ESpecialization)0>",
                      "ObjectLogSpecializedValue<SingleInstance,(ESpecialization)0>", nullptr},
        ReductionCase{"QuotedNamespace", "`anonymous namespace'::Foo", "Foo", nullptr},
        ReductionCase{"NestedQuotes", "`a`b'c'", "`abc'", nullptr},
        ReductionCase{"UnclosedQuoteIsDropped", "Foo `bar", "Foo", nullptr},
        ReductionCase{"PlainInt", "int", "int", nullptr},
        ReductionCase{"TwoWords", "unsigned int", "unsigned int", nullptr},
        ReductionCase{"SingleColon", "a:b", "a:b", "Single colon at 1"},
        ReductionCase{"TrailingColon", "a:", "a:", "Ends with single colon"},
        ReductionCase{"StrayApostrophe", "a'b", "a'b", "Unexpected quote close at 1"},
        ReductionCase{"CloseWithoutOpen", "a>b", "a>b", "Unexpected close > for open "},
        ReductionCase{"NeverClosed", "vector<int", "vector<int", nullptr},
        ReductionCase{"MismatchedClose", "vector<int)", "vector<int)", "Unexpected close ) for open <"},
        ReductionCase{"DefaultAllocator", "vector<int, allocator<int> >", "vector<int>", nullptr},
        ReductionCase{"DefaultNameInAnyTemplate", "pair<int, allocator<int> >", "pair<int>", nullptr},
        ReductionCase{"TwoDefaults", "set<int, less<int>, allocator<int> >", "set<int>", nullptr},
        ReductionCase{"FirstArgumentStays", "map<less<int>, int>", "map<less<int>,int>", nullptr},
        ReductionCase{"NoShortNameForChar16", "basic_string<char16_t>", "basic_string<char16_t>", nullptr},
        ReductionCase{"OstreamTraitsOnly", "basic_ostream<char, char_traits<char> >", "basic_ostream<char>",
                      nullptr},
        ReductionCase{"QualifierAfterGroup", "Outer<int>::Inner", "Outer<int>::Inner", nullptr},
        ReductionCase{"ConstInPair", "std::__1::pair<int const, int>", "pair<int const,int>", nullptr},
        ReductionCase{"AsteriskJoined", "char const*", "char const*", nullptr},
        ReductionCase{"AmpersandIsAWord", "int const&", "int const &", nullptr}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(TypeNameReductionTest, UnmatchedRootCloseSaysTheRootIsNoOpenToken) {
  TestKit::LogCapture capture;
  Utils::CPPTypeName name("a>b");
  const std::vector<std::string> messages = capture.messages();
  ASSERT_EQ(messages.size(), 2u);
  // The bracket check has no object of its own.
  EXPECT_EQ(messages[0], "this=[Global:]:  is not an open token");
}

TEST(TypeNameReductionTest, NestingBeyondTheLimitFallsBack) {
  std::string deep;
  for (int i = 0; i <= Utils::CPPTypeName::kMaxDepth + 1; ++i) deep += "a<";
  deep += "int";
  for (int i = 0; i <= Utils::CPPTypeName::kMaxDepth + 1; ++i) deep += ">";
  TestKit::LogCapture capture;
  EXPECT_EQ(Utils::CPPTypeName(deep).reducedName(), deep);
}

// Real run-time names from this compiler and library.
TEST(ReadableTypeNameTest, NamesRealTypes) {
  using namespace ReadableNameFixture;
  EXPECT_EQ(Utils::readableTypeName(typeid(SingleInstance).name()), "SingleInstance");
  EXPECT_EQ(Utils::readableTypeName(typeid(Hidden).name()), "(anonymous namespace)::Hidden");
  EXPECT_EQ(Utils::readableTypeName(typeid(ThreadQueue<ScanThreadEvent*>).name()), "ThreadQueue<ScanThreadEvent*>");
  EXPECT_EQ(Utils::readableTypeName(typeid(std::string).name()), "string");
  EXPECT_EQ(Utils::readableTypeName(typeid(std::wstring).name()), "wstring");
  EXPECT_EQ(Utils::readableTypeName(typeid(std::stringstream).name()), "stringstream");
  EXPECT_EQ(Utils::readableTypeName(typeid(std::vector<std::string>).name()), "vector<string>");
  EXPECT_EQ((Utils::readableTypeName(typeid(std::map<int, std::string>).name())), "map<int,string>");
  EXPECT_EQ(Utils::readableTypeName(typeid(std::set<unsigned int>).name()), "set<unsigned int>");
  EXPECT_EQ(Utils::readableTypeName(typeid(std::shared_ptr<SingleInstance>).name()), "shared_ptr<SingleInstance>");
  EXPECT_EQ(Utils::readableTypeName(typeid(int).name()), "int");
}

TEST(ReadableTypeNameTest, TextThatIsNoMangledNameIsReducedAsIs) {
  EXPECT_EQ(Utils::readableTypeName("Utils::SingleInstance"), "SingleInstance");
}

}  // namespace

}  // namespace ReadableTypeNameTestFile
