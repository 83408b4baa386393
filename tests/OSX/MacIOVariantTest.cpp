#include "OSX/src/MacIOVariant.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "TestKit/LogCapture.h"

namespace MacIOVariantTestFile {

namespace {

using MacIO::MacIOVariant;
using Platform::RegistryValue;

std::string dump(const MacIOVariant& variant) {
  std::ostringstream out;
  Log::ObjectLogger logger(out);
  Log::logValue(logger, variant);
  return out.str();
}

struct ConversionCase {
  const char* FName;
  RegistryValue FValue;
  bool FConverts;
  MacIOVariant::EType FType;
};

TEST(MacIOVariantTest, ConvertsOnlyValuesThatFitTheirShapeExactly) {
  const ConversionCase cases[] = {
      {"TextOf16383", RegistryValue::makeText(std::string(16383, 'a')), true, MacIOVariant::vtString},
      {"TextOf16384", RegistryValue::makeText(std::string(16384, 'a')), false, MacIOVariant::vtNone},
      {"TextNonAscii", RegistryValue::makeText("Kart\xC3\xA9"), false, MacIOVariant::vtNone},
      {"Integer", RegistryValue::makeInteger(-5), true, MacIOVariant::vtInt},
      {"UnsignedAtMax", RegistryValue::makeUnsigned(9223372036854775807ull), true, MacIOVariant::vtInt},
      {"UnsignedBeyondMax", RegistryValue::makeUnsigned(9223372036854775808ull), false, MacIOVariant::vtNone},
      {"RealWhole", RegistryValue::makeReal(4096.0), true, MacIOVariant::vtInt},
      {"RealFraction", RegistryValue::makeReal(1.5), false, MacIOVariant::vtNone},
      {"RealTooBig", RegistryValue::makeReal(1e19), false, MacIOVariant::vtNone},
      {"Bool", RegistryValue::makeBool(true), true, MacIOVariant::vtBool},
      {"DataEmpty", RegistryValue::makeData({}), false, MacIOVariant::vtNone},
      {"DataOneByte", RegistryValue::makeData({0xAB}), true, MacIOVariant::vtBinary},
      {"EmptyDictionary", RegistryValue::makeDictionary({}), true, MacIOVariant::vtMap},
      {"EmptyArray", RegistryValue::makeArray({}), true, MacIOVariant::vtArray},
      {"UnknownKind", RegistryValue::makeOther(42), false, MacIOVariant::vtNone},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.FName);
    MacIOVariant variant(std::int64_t{77});
    EXPECT_EQ(MacIOVariant::valToVariant(c.FValue, variant), c.FConverts);
    if (c.FConverts) {
      EXPECT_EQ(variant.type(), c.FType);
    } else {
      EXPECT_EQ(variant.type(), MacIOVariant::vtInt) << "a failed conversion leaves the variant as it was";
      EXPECT_EQ(variant.intValue(), 77);
    }
  }
  MacIOVariant whole;
  ASSERT_TRUE(MacIOVariant::valToVariant(RegistryValue::makeReal(-9223372036854775808.0), whole));
  EXPECT_EQ(whole.intValue(), INT64_MIN);
}

TEST(MacIOVariantTest, DictionaryDropsEntriesThatDoNotConvertButArraysKeepTheirPlaces) {
  TestKit::LogCapture capture;
  Platform::RegistryProperties dictionary{
      {"Size", RegistryValue::makeInteger(512)},
      {"Fraction", RegistryValue::makeReal(0.25)},
      {"N\xC3\xA4me", RegistryValue::makeText("whatever")},
      {"Empty", RegistryValue::makeData({})},
      {"List", RegistryValue::makeArray({RegistryValue::makeText("a"), RegistryValue::makeOther(9),
                                         RegistryValue::makeBool(false)})},
      {"Kept", RegistryValue::makeText("new")},
  };
  std::map<std::string, MacIOVariant> map{{"Kept", MacIOVariant("old")}, {"Other", MacIOVariant(true)}};
  EXPECT_EQ(MacIOVariant::dictToMap(dictionary, map), 3);
  ASSERT_EQ(map.size(), 4u);
  EXPECT_EQ(map.at("Kept").stringValue(), "new") << "an existing key is overwritten";
  EXPECT_TRUE(map.at("Other").boolValue()) << "what the map held stays";
  EXPECT_EQ(map.count("Fraction") + map.count("Empty"), 0u);
  const auto& list = map.at("List").arrayValue();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].stringValue(), "a");
  EXPECT_EQ(list[1].type(), MacIOVariant::vtNone);
  EXPECT_EQ(list[2].type(), MacIOVariant::vtBool);
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "this=[Global:]: Unknown type id 9\n");
}

TEST(MacIOVariantTest, AccessorsDoNotCheckTheKind) {
  EXPECT_EQ(MacIOVariant(std::int64_t{5}).stringValue(), "");
  EXPECT_TRUE(MacIOVariant("text").mapValue().empty());
  EXPECT_TRUE(MacIOVariant(std::int64_t{2}).boolValue());
  EXPECT_FALSE(MacIOVariant(std::int64_t{0}).boolValue());
  EXPECT_EQ(MacIOVariant(true).intValue(), 1);
  EXPECT_EQ(MacIOVariant(false).intValue(), 0);
  EXPECT_TRUE(MacIOVariant(true).arrayValue().empty());
}

TEST(MacIOVariantTest, MoveKeepsTheKindAndEmptiesTheSource) {
  MacIOVariant source(std::map<std::string, MacIOVariant>{{"a", MacIOVariant("x")}});
  MacIOVariant target(std::move(source));
  EXPECT_EQ(target.mapValue().size(), 1u);
  EXPECT_EQ(source.type(), MacIOVariant::vtMap);  // NOLINT(bugprone-use-after-move): the state is specified
  EXPECT_TRUE(source.mapValue().empty());
  MacIOVariant text("abc");
  target = std::move(text);
  EXPECT_EQ(target.stringValue(), "abc");
  EXPECT_EQ(text.stringValue(), "");  // NOLINT(bugprone-use-after-move)
}

TEST(MacIOVariantTest, NestingIsFollowedToALimit) {
  // 64 levels of arrays around a number convert; one more and the innermost
  // value is cut, but its slot stays.
  auto nest = [](int levels) {
    RegistryValue value = RegistryValue::makeInteger(7);
    for (int i = 0; i < levels; ++i) value = RegistryValue::makeArray({value});
    return value;
  };
  auto innermost = [](const MacIOVariant& top) {
    const MacIOVariant* v = &top;
    while (v->type() == MacIOVariant::vtArray && !v->arrayValue().empty()) v = &v->arrayValue()[0];
    return v->type();
  };
  MacIOVariant deep;
  ASSERT_TRUE(MacIOVariant::valToVariant(nest(64), deep));
  EXPECT_EQ(innermost(deep), MacIOVariant::vtInt);
  MacIOVariant tooDeep;
  ASSERT_TRUE(MacIOVariant::valToVariant(nest(65), tooDeep));
  EXPECT_EQ(innermost(tooDeep), MacIOVariant::vtNone);
}

TEST(MacIOVariantTest, DumpsOneFieldPerKind) {
  const unsigned char one[] = {0xAB};
  const unsigned char three[] = {0x01, 0xab, 0xff};
  EXPECT_EQ(dump(MacIOVariant()), "[MacIOVariant: Value=None]");
  EXPECT_EQ(dump(MacIOVariant("USB")), "[MacIOVariant: StringValue=USB]");
  EXPECT_EQ(dump(MacIOVariant(std::int64_t{-1})), "[MacIOVariant: IntValue=-1]");
  EXPECT_EQ(dump(MacIOVariant(true)), "[MacIOVariant: BoolValue=1]");
  EXPECT_EQ(dump(MacIOVariant(one, 1)), "[MacIOVariant: BinaryValue=ab]");
  EXPECT_EQ(dump(MacIOVariant(three, 3)), "[MacIOVariant: BinaryValue=01,ab,ff]");
  EXPECT_EQ(dump(MacIOVariant(std::vector<MacIOVariant>{MacIOVariant(false)})),
            "[MacIOVariant: ArrayValue=[(list:1) [MacIOVariant: BoolValue=0]]]");
  EXPECT_EQ(dump(MacIOVariant(std::map<std::string, MacIOVariant>{{"Whole", MacIOVariant(true)}})),
            "[MacIOVariant: MapValue=[(map:1) Whole=[MacIOVariant: BoolValue=1]]]");
}

}  // namespace

}  // namespace MacIOVariantTestFile
