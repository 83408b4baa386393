// Atom header records, type codes, type sets and the pure header tests.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/AtomBytes.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Foundation/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace ContentRecognition::QuickTime {

namespace AtomTypesTestFile {
namespace {

using namespace QuickTimeTest;

Atom64 headerOf(Bytes bytes) {
  bytes.resize(16, 0);
  Atom64 header;
  std::memcpy(&header, bytes.data(), sizeof header);
  return header;
}

struct TopLevelCase {
  const char* FName;
  Bytes FBytes;
  std::uint64_t FPosition;
  std::uint64_t FLimit;
  std::uint64_t FSize;  // atomSize
  bool FValid;
};

class TopLevelAtomTest : public ::testing::TestWithParam<TopLevelCase> {};

TEST_P(TopLevelAtomTest, SizeAndPlace) {
  const TopLevelCase& c = GetParam();
  const Atom64 header = headerOf(c.FBytes);
  EXPECT_EQ(atomSize(header), c.FSize);
  EXPECT_EQ(isValidTopLevelAtom(header, c.FPosition, c.FLimit), c.FValid);
}

constexpr std::uint64_t kMax = ~std::uint64_t{0};

INSTANTIATE_TEST_SUITE_P(
    Sizes, TopLevelAtomTest,
    ::testing::Values(
        //           name                 header                                   position  limit   size   valid
        TopLevelCase{"SizeZero", atom("mdat", {}, 0), 0, 1000, 0, false},
        TopLevelCase{"ExtendedZero", atom64("mdat", {}, 0), 0, 1000, 0, false},
        TopLevelCase{"Extended4GiB", atom64("mdat", {}, 0x100000000), 0, 0x100000000, 0x100000000, true},
        TopLevelCase{"Extended4GiBOnePast", atom64("mdat", {}, 0x100000000), 1, 0x100000000, 0x100000000, false},
        // Below the header there is no length to step over: an ftyp of 4
        // would have its payload read as 4 - 8 bytes.
        TopLevelCase{"SizeBelowHeader", atom("ftyp", {}, 4), 0, 1000, 4, false},
        TopLevelCase{"SizeSeven", atom("free", {}, 7), 0, 1000, 7, false},
        TopLevelCase{"ExtendedBelowItsHeader", atom64("mdat", {}, 15), 0, 1000, 15, false},
        TopLevelCase{"HeaderOnly", atom("free", {}, 8), 0, 8, 8, true},
        TopLevelCase{"ExtendedHeaderOnly", atom64("skip", {}, 16), 0, 16, 16, true},
        TopLevelCase{"EndsAtLimit", atom("free", {}, 20), 100, 120, 20, true},
        TopLevelCase{"EndsOnePastLimit", atom("free", {}, 21), 100, 120, 21, false},
        TopLevelCase{"PositionPastLimit", atom("free", {}, 8), 130, 120, 8, false},
        TopLevelCase{"SizeWrapsAround", atom64("mdat", {}, kMax - 8), 32, kMax, kMax - 8, false},
        TopLevelCase{"NotTopLevelTrak", atom("trak", {}, 20), 0, 1000, 20, false},
        TopLevelCase{"NotTopLevelStsd", atom("stsd", {}, 20), 0, 1000, 20, false},
        TopLevelCase{"ArbitraryLetters", atom("abcd", {}, 20), 0, 1000, 20, false},
        TopLevelCase{"Uuid", atom("uuid", {}, 24), 0, 1000, 24, true}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(AtomTypesTest, IsValidFourCC) {
  struct Case {
    const char* FCharacters;
    bool FValid;
  };
  const Case cases[] = {
      {"moov", true},      {"avc1", true},      {"\xA9nam", true},   {"a\xA9" "bc", true}, {"ab\xA9" "c", true},
      {"abc\xA9", true},   {"abc ", true},      {"ab  ", true},      {"    ", true},        {"CNTH", true},
      {" abc", false},     {"ab c", false},     {"a  b", false},     {"ab-c", false},       {"XMP_", false},
      {"----", false},     {"ab.c", false},     {"\xA8" "abc", false}, {"ab\x80" "c", false},
      {"ab\x01" "c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidFourCC(c.FCharacters), c.FValid) << c.FCharacters;
  const char withNul[4] = {'a', 'b', '\0', 'c'};
  EXPECT_FALSE(isValidFourCC(withNul));
  const char trailingNul[4] = {'a', 'b', 'c', '\0'};
  EXPECT_FALSE(isValidFourCC(trailingNul));
  EXPECT_FALSE(isValidFourCC(nullptr));
}

TEST(AtomTypesTest, TypeCodesTakeTheFirstByteAsMostSignificant) {
  const std::uint8_t inner[] = {0x61, 0xA9, 0x62, 0x63};
  const std::uint8_t last[] = {0x61, 0x62, 0x63, 0xA9};
  EXPECT_EQ(readFourCC(inner), 0x61A96263u);
  EXPECT_EQ(readFourCC(last), 0x616263A9u);
  EXPECT_EQ(atomType(headerOf(atom("moov"))), 0x6D6F6F76u);
  EXPECT_EQ(qtType("mdat"), 0x6D646174u);
}

TEST(AtomTypesTest, TypeSets) {
  struct Case {
    const char* FType;
    bool FTopLevel, FUnique, FContainer;
  };
  const Case cases[] = {
      {"moov", true, true, true},    {"ftyp", true, true, false},   {"mdat", true, false, false},
      {"moof", true, false, true},   {"meta", true, false, false},  {"uuid", true, false, false},
      {"free", true, false, false},  {"skip", true, false, false},  {"wide", true, false, false},
      {"pnot", true, false, false},  {"trak", false, false, true},  {"mdia", false, false, true},
      {"minf", false, false, true},  {"stbl", false, false, true},  {"udta", false, false, true},
      {"cmov", false, false, true},  {"cnth", false, false, true},  {"cnop", false, false, true},
      {"CNTH", false, false, false}, {"stsd", false, false, false}, {"tkhd", false, false, false},
      {"mfra", true, false, false},  {"traf", false, false, false},
  };
  for (const Case& c : cases) {
    const std::uint32_t type = readFourCC(reinterpret_cast<const std::uint8_t*>(c.FType));
    EXPECT_EQ(isTopLevelAtomType(type), c.FTopLevel) << c.FType;
    EXPECT_EQ(isUniqueTopLevelType(type), c.FUnique) << c.FType;
    EXPECT_EQ(isContainerAtomType(type), c.FContainer) << c.FType;
  }
}

TEST(AtomTypesTest, LengthPrefixedString) {
  struct Case {
    const char* FName;
    std::uint8_t FCount;
    std::size_t FFieldLength;
    std::string FExpected;
  };
  // Field bytes after the count: "abcdefghijklmnopqrstuvwxyz\0ABCD..." (zero at 27).
  Bytes field(64);
  for (std::size_t i = 1; i < field.size(); ++i) field[i] = static_cast<std::uint8_t>('a' + (i - 1) % 26);
  field[27] = 0;
  const std::string all(reinterpret_cast<const char*>(field.data() + 1), 63);
  const Case cases[] = {
      {"Five", 5, 32, "abcde"},
      {"Empty", 0, 32, ""},
      {"CountPastField", 40, 32, all.substr(0, 31)},
      {"CountFillsField", 31, 32, all.substr(0, 31)},
      {"ZeroByteKept", 30, 32, all.substr(0, 30)},
      {"CountOnly", 9, 1, ""},
  };
  for (const Case& c : cases) {
    field[0] = c.FCount;
    EXPECT_EQ(lengthPrefixedString(field.data(), c.FFieldLength), c.FExpected) << c.FName;
  }
  EXPECT_EQ(lengthPrefixedString(field.data(), 0), "");
  EXPECT_EQ(lengthPrefixedString(nullptr, 32), "");
}

TEST(AtomTypesTest, ReadAtomHeaderAsksOnlyForTheBytesTheHeaderHas) {
  // An 8-byte atom that ends where the view ends is readable.
  Utils::MemoryDataView plain(atom("free"));
  const Atom64 header = readAtomHeader(plain, 0);
  EXPECT_EQ(atomSize(header), 8u);
  EXPECT_EQ(atomHeaderLength(header), 8u);
  EXPECT_FALSE(hasExtendedSize(header));

  Utils::MemoryDataView extended(atom64("mdat", zeros(4)));
  EXPECT_EQ(atomSize(readAtomHeader(extended, 0)), 20u);
  EXPECT_EQ(atomHeaderLength(readAtomHeader(extended, 0)), 16u);

  // The extended size cut off, and a header cut off.
  Bytes cut = atom64("mdat");
  cut.resize(12);
  Utils::MemoryDataView cutExtended(cut);
  EXPECT_THROW(readAtomHeader(cutExtended, 0), Utils::DataAccessError);
  Utils::MemoryDataView seven(Bytes{0, 0, 0, 8, 'f', 'r', 'e'});
  EXPECT_THROW(readAtomHeader(seven, 0), Utils::DataAccessError);
  EXPECT_THROW(readAtomHeader(plain, 1), Utils::DataAccessError);
}

TEST(AtomTypesTest, FullAtomHeadersCarryVersionAndFlags) {
  Utils::MemoryDataView view(atom("mdhd", Bytes{1, 0x12, 0x34, 0x56}));
  const auto full = view.at<AtomFullBox32>(0);
  EXPECT_EQ(full.version(), 1);
  EXPECT_EQ(full.flags(), 0x123456u);
  EXPECT_EQ(full.size32(), 12u);
}

template <typename T>
std::string dump(const T& value, bool hex) {
  std::ostringstream out;
  if (hex) out << std::hex;
  Log::ObjectLogger logger(out);
  Log::logValue(logger, value);
  return out.str();
}

TEST(AtomTypesTest, LogDumpsOfHeaders) {
  const Atom64 mdhd = headerOf(atom("mdhd", {}, 0x10));
  EXPECT_NE(dump(static_cast<const Atom32&>(mdhd), false).find("Size32=16 ID=mdhd"), std::string::npos)
      << dump(static_cast<const Atom32&>(mdhd), false);
  EXPECT_NE(dump(static_cast<const Atom32&>(mdhd), true).find("Size32=0x10 ID=mdhd"), std::string::npos)
      << dump(static_cast<const Atom32&>(mdhd), true);
  EXPECT_EQ(dump(mdhd, false).find("Size64"), std::string::npos);

  const Atom64 wide = headerOf(atom64("mdat", {}, 0x100000000));
  EXPECT_NE(dump(wide, false).find("Size32=1 ID=mdat Size64=4294967296"), std::string::npos) << dump(wide, false);

  // The type bytes are dumped as they are, zero bytes included.
  const Atom64 zeroTail = headerOf(Bytes{0, 0, 0, 8, 'a', 'b', 0, 0});
  EXPECT_NE(dump(zeroTail, false).find("ID=ab"), std::string::npos) << dump(zeroTail, false);
}

}  // namespace
}  // namespace AtomTypesTestFile

}  // namespace ContentRecognition::QuickTime
