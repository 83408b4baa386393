#include "Configuration/OEM/Configuration.h"
#include "Configuration/OEM/OEMError.h"
#include "TestKit/ByteStream.h"
#include "TestKit/ByteWriters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace OEMFileTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
using TestKit::be16;
using TestKit::be32;

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes counted(const std::string& s) { return cat({be16(static_cast<unsigned>(s.size())), text(s)}); }

// A value record: "VB", type, name field, payload, end tag.
Bytes value(std::uint8_t type, const std::string& name, const Bytes& payload, const std::string& end = "VE") {
  return cat({text("VB"), Bytes{type}, counted(name), payload, text(end)});
}
Bytes group(const std::string& name, const std::vector<Bytes>& values, const std::vector<Bytes>& groups = {},
            const std::string& middle = "QKGM", const std::string& end = "QKGE") {
  Bytes out = cat({text("QKGB"), counted(name), be16(static_cast<unsigned>(values.size()))});
  for (const auto& v : values) out = cat({out, v});
  out = cat({out, text(middle), be16(static_cast<unsigned>(groups.size()))});
  for (const auto& g : groups) out = cat({out, g});
  return cat({out, text(end)});
}
Bytes file(const Bytes& root, const std::string& end = "QKOEME0") { return cat({text("QKOEMB0"), root, text(end)}); }

Bytes intValue(const std::string& name, std::uint32_t v) { return value(1, name, be32(v)); }

struct ReadCase {
  const char* FName;
  Bytes FBytes;
  bool FLoads;
  // With FLoads: a value path that must hold FInteger, or a path that must not exist.
  const char* FPath = nullptr;
  int FInteger = 0;
  bool FExists = true;
  // With FLoads: the number of values and groups the root keeps (-1: any).
  int FRootValues = -1;
  int FRootGroups = -1;
};

class OEMReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(OEMReadTest, LoadsOrRefuses) {
  const ReadCase& c = GetParam();
  TestKit::ByteStream stream(c.FBytes);
  OEM::Configuration config;
  ASSERT_EQ(config.load(stream), c.FLoads);
  if (!c.FLoads) {
    // A refused file leaves an empty root.
    EXPECT_EQ(config.root().groupCount(), 0);
    EXPECT_EQ(config.root().valueCount(), 0);
    return;
  }
  if (c.FRootValues >= 0) {
    EXPECT_EQ(config.root().valueCount(), c.FRootValues);
  }
  if (c.FRootGroups >= 0) {
    EXPECT_EQ(config.root().groupCount(), c.FRootGroups);
  }
  if (!c.FPath) return;
  ASSERT_EQ(config.valueExists(c.FPath), c.FExists) << c.FPath;
  if (c.FExists) {
    EXPECT_EQ(config.value(c.FPath)->value().getInteger(), c.FInteger);
  }
}

const Bytes goodRoot = group("", {intValue("A", 7)}, {group("S", {intValue("B", 9)})});

INSTANTIATE_TEST_SUITE_P(
    Records, OEMReadTest,
    ::testing::Values(
        ReadCase{"Good", file(goodRoot), true, "S/B", 9},
        ReadCase{"Empty", {}, false},
        ReadCase{"ShortBeginTag", text("QKOEMB"), false},
        ReadCase{"WrongBeginTag", cat({text("QKOEMBX"), goodRoot, text("QKOEME0")}), false},
        ReadCase{"EndBytesMissing", cat({text("QKOEMB0"), goodRoot}), false},
        ReadCase{"EndBytesShort", cat({text("QKOEMB0"), goodRoot, text("QKOEM")}), false},
        ReadCase{"AnyEndBytes", file(goodRoot, "xxxxxxx"), true, "A", 7},
        ReadCase{"BytesAfterEndIgnored", cat({file(goodRoot), text("garbage")}), true, "A", 7},
        ReadCase{"BoolOne", file(group("", {value(0, "T", {1})})), true},
        ReadCase{"BoolTwo", file(group("", {value(0, "T", {2})})), false},
        ReadCase{"TypeEight", file(group("", {value(8, "T", be32(1))})), false},
        ReadCase{"WrongValueEnd", file(group("", {value(1, "T", be32(1), "VX")})), false},
        ReadCase{"WrongMiddleTag", file(group("", {intValue("A", 1)}, {}, "QKGX")), false},
        ReadCase{"WrongGroupEnd", file(group("", {intValue("A", 1)}, {}, "QKGM", "QKGX")), false},
        ReadCase{"ValueCutShort", file(group("", {value(1, "T", {0, 0})})), false},
        ReadCase{"NameWithTypeText", file(group("", {intValue("A|int|x", 3)})), true, "A", 3},
        ReadCase{"EmptyNameValueDropped", file(group("", {intValue("|only type", 3), intValue("K", 4)})), true, "K", 4,
                 true, 1},
        ReadCase{"EmptyNameGroupDropped", file(group("", {}, {group("|t", {intValue("B", 1)}), group("G", {})})), true,
                 nullptr, 0, true, 0, 1},
        ReadCase{"ZeroByteEndsName", file(group("", {value(1, std::string("AB\0CD", 5), be32(4))})), true, "AB", 4},
        ReadCase{"DuplicatesFirstWins", file(group("", {intValue("A", 1), intValue("A", 2)})), true, "A", 1},
        ReadCase{"StringLongerThanFile", file(group("", {value(5, "S", cat({be16(0xFFFF), text("abc")}))})), false},
        ReadCase{"BlobLongerThanFile", file(group("", {value(7, "B", cat({be32(0xFFFFFFF0u), text("abc")}))})), false},
        ReadCase{"ValueCountBeyondFile", cat({text("QKOEMB0QKGB"), be16(0), be16(0xFFFF), text("QKGM")}), false},
        ReadCase{"GroupCountBeyondFile", cat({text("QKOEMB0QKGB"), be16(0), be16(0), text("QKGM"), be16(0xFFFF)}), false},
        ReadCase{"EnumCountBeyondFile", file(group("", {value(6, "E", cat({be16(0xFFFF), be16(0)}))})), false}),
    [](const auto& info) { return std::string(info.param.FName); });

// Nested groups are refused past 64 levels, before the reader's stack is at risk.
TEST(OEMFile, RefusesDeepNesting) {
  auto nested = [](int depth) {
    Bytes g = group("L", {intValue("V", 1)});
    for (int i = 1; i < depth; ++i) g = group("L", {}, {g});
    return file(group("", {}, {g}));
  };
  OEM::Configuration config;
  TestKit::ByteStream shallow(nested(62));
  EXPECT_TRUE(config.load(shallow));
  TestKit::ByteStream deep(nested(64));
  EXPECT_FALSE(config.load(deep));
  TestKit::ByteStream hostile(nested(5000));
  EXPECT_FALSE(config.load(hostile));
}

TEST(OEMFile, ReadsEveryPayloadType) {
  const Bytes enumPayload = cat({be16(3), counted("a"), counted("b"), counted(std::string("c\0d", 3)), be16(1)});
  const Bytes root = group(
      "R|root type",
      {value(0, "Bool", {1}), value(1, "Int", be32(0xFFFFFFFE)), value(2, "Int64", cat({be32(1), be32(2)})),
       value(3, "Float", be32(0x3FC00000)), value(4, "Double", cat({be32(0x3FF80000), be32(0)})),
       value(5, "String", counted(std::string("ab\0cd", 5))), value(6, "Enum", enumPayload),
       value(6, "EnumBadIndex", cat({be16(1), counted("x"), be16(5)})), value(6, "EnumEmpty", cat({be16(0), be16(0)})),
       value(7, "Blob", cat({be32(3), text("xyz")})), value(7, "EmptyBlob", be32(0))});
  TestKit::ByteStream stream(file(root));
  OEM::Configuration config;
  ASSERT_TRUE(config.load(stream));
  EXPECT_EQ(config.root().name(), "R");
  EXPECT_EQ(config.root().type(), "root type");
  EXPECT_TRUE(config("Bool")->value().getBool());
  EXPECT_EQ(config("Int")->value().getInteger(), -2);
  EXPECT_EQ(config("Int64")->value().getInteger64(), (1LL << 32) + 2);
  EXPECT_EQ(config("Float")->value().getFloat(), 1.5f);
  EXPECT_EQ(config("Double")->value().getDouble(), 1.5);
  EXPECT_EQ(config("String")->value().getString(), "ab");
  EXPECT_EQ(config("Enum")->value().enumCount(), 3);
  EXPECT_EQ(config("Enum")->value().enumName(2), "c");
  EXPECT_EQ(config("Enum")->value().getEnumOrdinal(), 1);
  EXPECT_EQ(config("EnumBadIndex")->value().getEnumOrdinal(), -1);
  EXPECT_EQ(config("EnumEmpty")->value().enumCount(), 0);
  EXPECT_EQ(std::string(config("Blob")->value().getBlobData(), config("Blob")->value().getBlobSize()), "xyz");
  EXPECT_EQ(config("EmptyBlob")->value().getBlobSize(), 0u);
}

TEST(OEMFile, WriteThenReadGivesTheSameTree) {
  OEM::Configuration original;
  TestKit::ByteStream first(file(group("", {}, {})));
  ASSERT_TRUE(original.load(first));
  OEM::Group& root = original.root();
  root.addGroup("Settings", "group type");
  OEM::Group* settings = root.group("Settings");
  settings->addValue("On", Utils::StaticVariant(true));
  settings->addValue("Count", Utils::StaticVariant(-5), "int|with bar");
  settings->addValue("Big", Utils::StaticVariant(-(1LL << 40)));
  settings->addValue("Ratio", Utils::StaticVariant(0.25f));
  settings->addValue("Precise", Utils::StaticVariant(1.0 / 3));
  settings->addValue("Dir", Utils::StaticVariant("~/.config/vx5"));
  const std::vector<std::string> entries{"one", "two"};
  settings->addValue("Mode", Utils::StaticVariant(entries.begin(), entries.end(), 1));
  settings->addValue("Unselected", Utils::StaticVariant(entries.begin(), entries.end(), 9));
  settings->addValue("Picture", Utils::StaticVariant("\x89PNG\0\1", 6UL));
  settings->addGroup("Inner");
  settings->group("Inner")->addValue("Deep", Utils::StaticVariant("x"));

  TestKit::ByteStream written;
  ASSERT_TRUE(original.save(written));
  TestKit::ByteStream readBack(written.bytes());
  OEM::Configuration copy;
  ASSERT_TRUE(copy.load(readBack));

  // Write the copy again: the same tree gives the same bytes.
  TestKit::ByteStream again;
  ASSERT_TRUE(copy.save(again));
  EXPECT_EQ(again.bytes(), written.bytes());
  EXPECT_EQ(copy.group("Settings")->type(), "group type");
  EXPECT_EQ(copy("Settings/Count")->type(), "int|with bar");
  EXPECT_EQ(copy("Settings/Count")->value().getInteger(), -5);
  EXPECT_EQ(copy("Settings/Big")->value().getInteger64(), -(1LL << 40));
  EXPECT_EQ(copy("Settings/Precise")->value().getDouble(), 1.0 / 3);
  EXPECT_EQ(copy("Settings/Mode")->value().getEnumOrdinal(), 1);
  EXPECT_EQ(copy("Settings/Unselected")->value().getEnumOrdinal(), -1);
  EXPECT_EQ(copy("Settings/Picture")->value().getBlobSize(), 6u);
  EXPECT_EQ(copy("Settings/Inner/Deep")->value().getString(), "x");
  EXPECT_EQ(copy("Settings/Inner/Deep")->parent(), copy.group("Settings/Inner"));
}

TEST(OEMFile, SaveReportsAFailedWrite) {
  OEM::Configuration config;
  config.root().addValue("A", Utils::StaticVariant(1));
  for (std::uint64_t limit : {0, 3, 7, 12, 20}) {
    TestKit::ByteStream full;
    full.setFailAfter(limit);
    EXPECT_FALSE(config.save(full)) << limit;
  }
}

}  // namespace

}  // namespace OEMFileTestFile
