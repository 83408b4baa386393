#include "Foundation/Formatting.h"
#include "Foundation/StringConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace StringConversionTestFile {

namespace {

enum class ECode : std::uint16_t { ecBig = 0xBEEF };

std::string bytes(std::initializer_list<unsigned char> list) { return std::string(list.begin(), list.end()); }

}  // namespace

TEST(StringConversionTest, ValuesAsText) {
  EXPECT_EQ(Utils::toString(42), "42");
  EXPECT_EQ(Utils::toString(-7LL), "-7");
  EXPECT_EQ(Utils::toString(1.0 / 3.0), "0.333333");
  EXPECT_EQ(Utils::toString("text"), "text");

  struct Row { std::string got, want; };
  const Row rows[] = {
      {Utils::toHexString(std::uint8_t{5}, 2), "0005"},
      {Utils::toHexString(0, 0), ""},
      {Utils::toHexString(0, 1), "00"},
      {Utils::toHexString(0x123, 0), "0123"},  // whole bytes
      {Utils::toHexString(0xABCDEFu, 2), "abcdef"},
      {Utils::toHexString(-1, 0), "ffffffff"},  // the bits of the type's own width
      {Utils::toHexString(std::int8_t{-2}, 0), "fe"},
      {Utils::toHexString(ECode::ecBig, 1), "beef"},
      {Utils::toHexString(~0ull, 9), "00ffffffffffffffff"},
      {Utils::toHexStringOfMinLength(0x1F, 4), "001F"},
      {Utils::toHexStringOfMinLength(0x1F, 1), "1F"},
      {Utils::toHexStringOfMinLength(0x123, 0), "123"},
      {Utils::toHexStringOfMinLength(0, 0), ""},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.want);
}

TEST(StringConversionTest, BytesAsHexAndEscapes) {
  const std::string mixed = bytes({0x41, 0x0A, 0x7F, 0x80, 0xFF, 0x00});
  EXPECT_EQ(Utils::escapeNonPrintable(mixed.data(), mixed.size()), "A\\x0a\x7F\\x80\\xff\\x00");
  EXPECT_EQ(Utils::toHexEscaped(mixed.data(), mixed.size(), true), "A\\x0A\x7F\\x80\\xFF\\x00");
  EXPECT_EQ(Utils::toHexEscaped(mixed.data(), mixed.size(), false), "A\\x0a\x7F\\x80\\xff\\x00");
  EXPECT_EQ(Utils::escapeNonPrintable(nullptr, 0), "");

  const unsigned char two[] = {0x01, 0xAB};
  struct Row { std::string got, want; };
  const Row rows[] = {
      {Utils::hexDump(two, 2, true, true, ':'), "0x01:0xAB"},
      {Utils::hexDump(two, 2, false, false, ' '), "01 ab"},
      {Utils::hexDump(two, 0, true, true, ':'), ""},
      {Utils::bytesToHex(two, 2, true), "01AB"},
      {Utils::bytesToHex(two, 2, false), "01ab"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.want);
}

TEST(StringConversionTest, ParseHex) {
  struct Row { const char* text; long want; };
  const Row rows[] = {
      {"", 0},          {"1f", 31},       {"1F", 31},    {"1g", -1},    {"-1", -1},
      {" 1", -1},       {"7fffffffffffffff", 0x7fffffffffffffff},
      {"10000000000000001", 1},  // 17 digits: the leading one is shifted out
  };
  for (const auto& r : rows) EXPECT_EQ(Utils::parseHex(r.text), r.want) << r.text;
}

TEST(FormattingTest, Sizes) {
  struct Row { std::string got, want; };
  const Row rows[] = {
      {Utils::formatSize(0, 3, 2), "0"},
      {Utils::formatSize(1536, 3, 2), "1.50 k"},
      {Utils::formatSize(999, 3, 1), "999.0"},
      {Utils::formatSize(1023, 3, 2), "0.99 k"},
      {Utils::formatSize(1048576, 3, 1), "1.0 M"},
      {Utils::formatSize(1536, 3, 0), "1. k"},
      {Utils::formatSize(1536, 3, 9), "1.500 k"},
      {Utils::formatSize(5, 0, 1), "5.0"},                    // digits 0 acts as 1
      {Utils::formatSize(15, 0, 1), "0.0 k"},
      {Utils::formatSize(~0ull, 1, 2), "16383.99 P"},         // stops at the last unit
      {Utils::formatSize(123456, 25, 1), "123456.0"},         // a huge digit count does not wrap the limit
      {Utils::formatSizeDecimal(1536, 3, 2), "1.53 k"},
      {Utils::formatSizeDecimal(1500000, 3, 1), "1.5 M"},
      {Utils::formatSizeDecimal(999, 3, 1), "999.0"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.want);
}

TEST(FormattingTest, PercentagesAndDurations) {
  struct Row { std::string got, want; };
  const Row rows[] = {
      {Utils::formatPercent(1, 3, 2), "33.33"},
      {Utils::formatPercent(1, 200, 1), "0.5"},
      {Utils::formatPercent(45, 100, 0), "45."},
      {Utils::formatPercent(0, 100, 2), "0"},
      {Utils::formatPercent(5, 0, 2), "0"},
      {Utils::formatPercent(3, 3, 1), "100.0"},
      {Utils::formatPercent(~0ull, ~0ull, 2), "100.00"},  // no wrap in part × 100 × 10^decimals
      {Utils::formatPercent(~0ull / 2, ~0ull, 3), "49.999"},
      {Utils::formatNanoseconds(0), "0 s"},
      {Utils::formatNanoseconds(1500), "1500 ns"},
      {Utils::formatNanoseconds(2000), "2 us"},
      {Utils::formatNanoseconds(1000000), "1 ms"},
      {Utils::formatNanoseconds(5000000000), "5 s"},
      {Utils::formatNanoseconds(1000000001), "1000000001 ns"},
      {Utils::zeroPadded(42, 5), "00042"},
      {Utils::zeroPadded(123456, 3), "123456"},
      {Utils::formatMinutesSeconds(3725), "02:05"},
      {Utils::formatMinutesSeconds(59), "00:59"},
      {Utils::formatHoursMinutesSeconds(3725), "01:02:05"},
      {Utils::formatHoursMinutesSeconds(59), "00:00:59"},
      {Utils::formatHoursMinutesSeconds(360000), "100:00:00"},
      {Utils::formatHoursMinutesSeconds(4294967295u), "1193046:28:15"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.want);
}

}  // namespace StringConversionTestFile
