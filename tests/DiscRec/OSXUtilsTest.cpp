#include "DiscRec/OSXUtils.h"

#include "DiscRecTestKit.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace OSXUtilsTestFile {

using namespace DiscRec;
using DiscRecTestKit::messagesWith;

namespace {

// The message part of every captured line.
std::vector<std::string> texts(const TestKit::LogCapture& log) { return messagesWith(log.messages(), ""); }

}  // namespace

TEST(OSXUtils, StringFromRefConvertsEachCodeUnitToOneAsciiByte) {
  struct Row {
    std::u16string text;
    std::string expected;
  } rows[] = {
      {u"", ""},
      {u"abc", "abc"},
      {u"caf\u00e9", "caf."},
      {u"\U0001F600x", "..x"},  // two UTF-16 code units, two bytes
  };
  for (const auto& row : rows) {
    std::string out = "old";
    EXPECT_TRUE(getStringFromRef(Value::utf16(row.text), out));
    EXPECT_EQ(out, row.expected);
  }
}

TEST(OSXUtils, StringFromRefOnANumberFailsAndDumpsIt) {
  DiscRecTestKit::FakeBackend backend;
  TestKit::LogCapture log;
  std::string out = "old";
  EXPECT_FALSE(getStringFromRef(Value::integer(42), out));
  EXPECT_EQ(out, "");
  const auto lines = texts(log);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "getStringFromRef for something that isn't a string, type id 10");
  EXPECT_EQ(lines[1], "getStringFromRef.Error:LongLong=42");
}

TEST(OSXUtils, DictionaryStringLeavesTheTextAloneWhenAbsentOrNotAString) {
  ValueRef dict = makeDictionary({{"name", Value::string("x")}, {"n", Value::integer(1)}});
  std::string out = "kept";
  EXPECT_FALSE(getDictionaryString(dict, "absent", out));
  EXPECT_FALSE(getDictionaryString(dict, "n", out));
  EXPECT_FALSE(getDictionaryString(nullptr, "name", out));
  EXPECT_EQ(out, "kept");
  EXPECT_TRUE(getDictionaryString(dict, "name", out));
  EXPECT_EQ(out, "x");
}

TEST(OSXUtils, DumpsNestedDictionariesAndArraysWithIndents) {
  DiscRecTestKit::FakeBackend backend;
  TestKit::LogCapture log;
  ValueRef props = makeDictionary(
      {{"A", Value::integer(1)}, {"B", makeDictionary({{"C", Value::boolean(true)}})}});
  dumpValue(props, "Props", 0);
  EXPECT_EQ(texts(log), (std::vector<std::string>{"Props:Dictionary={", "  A:LongLong=1", "  B:Dictionary={",
                                                  "    C:Boolean=true", "  }", "}"}));
  log.clear();
  dumpValue(Value::array({Value::string("x"), Value::real(2.5)}), "L", 0);
  // The log escapes the brackets of the element names.
  EXPECT_EQ(texts(log), (std::vector<std::string>{"L:Array={", "  \\[0\\]:String='x'", "  \\[1\\]:Double=2.5", "}"}));
}

TEST(OSXUtils, DumpsOtherKindsByTheirTypeName) {
  DiscRecTestKit::FakeBackend backend;
  TestKit::LogCapture log;
  dumpValue(Value::other(tidDate), "When", 4);
  dumpValue(Value::real(std::numeric_limits<double>::infinity()), "Inf", 0);  // no exact integer
  const auto lines = texts(log);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Unknown type id Date(7)\n");
  EXPECT_EQ(lines[1], "Inf:Double=inf");
}

TEST(OSXUtils, TypeIdNamesFromTheTableAndUnknownIds) {
  EXPECT_EQ(typeIdName(1), "Null(1)");
  EXPECT_EQ(typeIdName(22), "DateFormatterG(22)");
  EXPECT_EQ(typeIdName(32), "File(32)");
  EXPECT_EQ(typeIdName(99), "<UNKNOWN:99:>");
  EXPECT_EQ(typeIdName(-1), "<UNKNOWN:-1:>");
  // The first fill is safe from several threads at once.
  std::vector<std::thread> threads;
  std::vector<std::string> names(8);
  for (int i = 0; i < 8; ++i) threads.emplace_back([&names, i] { names[static_cast<std::size_t>(i)] = typeIdName(12); });
  for (auto& t : threads) t.join();
  for (const auto& n : names) EXPECT_EQ(n, "String(12)");
}

}  // namespace OSXUtilsTestFile
