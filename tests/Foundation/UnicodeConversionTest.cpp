#include "Foundation/UnicodeConversion.h"
#include "Foundation/UnicodeCore.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace UnicodeConversionTestFile {

namespace {

using namespace Utils;

std::string bytes(std::initializer_list<unsigned> values) {
  std::string s;
  for (unsigned v : values) s.push_back(static_cast<char>(v));
  return s;
}

struct Utf8InputCase {
  const char* FName;
  std::string FInput;
  std::wstring FLenientWide;       // utf8ToWide
  EUnicodeConversionResult FResult;  // strict convertUnicode to UTF-32
  unsigned long FWritten;
};

class Utf8InputTest : public ::testing::TestWithParam<Utf8InputCase> {};

TEST_P(Utf8InputTest, StopsAtTheFirstBadSequence) {
  const Utf8InputCase& c = GetParam();
  EXPECT_EQ(utf8ToWide(c.FInput), c.FLenientWide);
  std::vector<unsigned int> out(c.FInput.size() + 1);
  unsigned long written = 99;
  EXPECT_EQ(convertUnicode(reinterpret_cast<const unsigned char*>(c.FInput.data()), c.FInput.size(), out.data(),
                           out.size(), &written, false),
            c.FResult);
  EXPECT_EQ(written, c.FWritten);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8InputTest,
    ::testing::Values(
        Utf8InputCase{"Ascii", "abc", L"abc", ucrOK, 3},
        Utf8InputCase{"AllLengths", bytes({'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}),
                      L"a\u00E9\u20AC\U0001F600", ucrOK, 4},
        Utf8InputCase{"LargestCodePoint", bytes({0xF4, 0x8F, 0xBF, 0xBF}), L"\U0010FFFF", ucrOK, 1},
        Utf8InputCase{"InvalidByteEndsTheText", bytes({'a', 'b', 0xFF, 'c', 'd'}), L"ab", ucrSourceExhausted, 2},
        Utf8InputCase{"TruncatedThreeByteForm", bytes({'x', 0xE2, 0x82}), L"x", ucrSourceExhausted, 1},
        Utf8InputCase{"LoneLeadByte", bytes({0xC3}), L"", ucrSourceExhausted, 0},
        Utf8InputCase{"OverlongTwoByte", bytes({0xC0, 0x80}), L"", ucrSourceIllegal, 0},
        Utf8InputCase{"OverlongThreeByte", bytes({0xE0, 0x80, 0xAF}), L"", ucrSourceIllegal, 0},
        Utf8InputCase{"OverlongFourByte", bytes({0xF0, 0x8F, 0xBF, 0xBF}), L"", ucrSourceIllegal, 0},
        Utf8InputCase{"EncodedSurrogate", bytes({0xED, 0xA0, 0x80}), L"", ucrSourceIllegal, 0},
        Utf8InputCase{"AboveMaximum", bytes({0xF4, 0x90, 0x80, 0x80}), L"", ucrSourceIllegal, 0},
        Utf8InputCase{"FiveByteForm", bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), L"", ucrSourceIllegal, 0},
        Utf8InputCase{"BadContinuation", bytes({'o', 'k', 0xC3, 0x28}), L"ok", ucrSourceIllegal, 2},
        Utf8InputCase{"StrayContinuation", bytes({0x80, 'a'}), L"", ucrSourceIllegal, 0},
        Utf8InputCase{"EmbeddedNulKept", std::string("a\0b", 3), std::wstring(L"a\0b", 3), ucrOK, 3}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(UnicodeConversionTest, WideToUtf8WritesEveryUnit) {
  EXPECT_EQ(wideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), bytes({0xED, 0xA0, 0x80}));
  EXPECT_EQ(wideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), bytes({0xEF, 0xBF, 0xBD}));
  EXPECT_EQ(wideToUtf8(std::wstring(1, static_cast<wchar_t>(-1))), bytes({0xEF, 0xBF, 0xBD}));
  const std::wstring withNul(L"a\0b", 3);
  EXPECT_EQ(wideToUtf8(withNul), std::string("a\0b", 3));
  EXPECT_EQ(toUtf8String(withNul), "a");
  EXPECT_EQ(wideToUtf8(L"\U0001F600x"), bytes({0xF0, 0x9F, 0x98, 0x80, 'x'}));
  EXPECT_EQ(wideToUtf8(static_cast<const wchar_t*>(nullptr)), "");
  std::string out = "old";
  wideToUtf8(std::wstring(), out);
  EXPECT_EQ(out, "");
}

TEST(UnicodeConversionTest, RoundTripsThroughEveryForm) {
  const std::wstring text = L"Fotos \u00C4\u00D6\u00DC \u65E5\u672C \U0001F4F7";
  const std::string utf8 = wideToUtf8(text);
  EXPECT_EQ(utf8ToWide(utf8), text);
  EXPECT_EQ(toWideString(utf8), text);
  EXPECT_EQ(utf16ToWide(wideToUtf16(text)), text);
  EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(utf8)), utf8);
  EXPECT_EQ(utf32ToUtf8(utf8ToUtf32(utf8)), utf8);
  EXPECT_EQ(utf16ToUtf32(utf32ToUtf16(wideToUtf32(text))), wideToUtf32(text));
  EXPECT_EQ(utf32ToUtf16(U"\U0001F600"), (std::u16string{0xD83D, 0xDE00}));
}

TEST(UnicodeConversionTest, LenientWrappersReplaceOrPassSurrogates) {
  // An unpaired UTF-16 surrogate is passed on as its own value.
  EXPECT_EQ(utf16ToUtf8(std::u16string{u'a', 0xDC00, u'b'}), bytes({'a', 0xED, 0xB0, 0x80, 'b'}));
  // A high surrogate at the very end is cut off.
  EXPECT_EQ(utf16ToUtf8(std::u16string{u'a', 0xD800}), "a");
  // UTF-32 to UTF-16 goes through UTF-8: a value above U+10FFFF becomes
  // U+FFFD, a surrogate (written as its three bytes) ends the text there.
  EXPECT_EQ(utf32ToUtf16(std::u32string{0x110000, u'a'}), (std::u16string{0xFFFD, u'a'}));
  EXPECT_EQ(utf32ToUtf16(std::u32string{u'a', 0xD800, u'b'}), u"a");
  // The conversions through std::wstring end at the first 0.
  EXPECT_EQ(utf32ToWide(std::u32string(U"a\0b", 3)), L"a");
  EXPECT_EQ(wideToUtf32(std::wstring(L"a\0b", 3)), U"a");
}

TEST(UnicodeConversionTest, ValidityChecks) {
  EXPECT_TRUE(isValidUTF16(u"ok\U0001F600"));
  EXPECT_FALSE(isValidUTF16(std::u16string{0xDC00}));
  EXPECT_FALSE(isValidUTF16(std::u16string{u'a', 0xD800}));
  EXPECT_FALSE(isValidUTF16(std::u16string{0xD800, u'a'}));
  EXPECT_TRUE(isValidUTF32(U"\U0010FFFF"));
  EXPECT_FALSE(isValidUTF32(std::u32string{0x110000}));
  EXPECT_FALSE(isValidUTF32(std::u32string{0xDFFF}));
  EXPECT_FALSE(isValidUTF32(std::wstring(1, static_cast<wchar_t>(0xD800))));
  EXPECT_TRUE(isValidUTF8Sequence(bytes({'a', 0xFF})));
  EXPECT_TRUE(isValidUTF8Sequence(bytes({0xE2, 0x82, 0xAC})));
  EXPECT_FALSE(isValidUTF8Sequence(bytes({0xE2, 0x82})));
  EXPECT_FALSE(isValidUTF8Sequence(bytes({0xFF, 'a'})));
  EXPECT_FALSE(isValidUTF8Sequence(""));
}

TEST(UnicodeConversionTest, BufferEntryPointsStopBeforeACharacterThatDoesNotFit) {
  const unsigned int euro[] = {0x20AC};
  unsigned char out8[4] = {};
  unsigned long written = 99;
  EXPECT_EQ(convertUnicode(euro, 1, out8, 2, &written, false), ucrTargetExhausted);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(convertUnicode(euro, 1, out8, 3, &written, false), ucrOK);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out8), 3), bytes({0xE2, 0x82, 0xAC}));

  // A surrogate pair needs two units.
  const unsigned int smile[] = {'a', 0x1F600};
  unsigned short out16[2] = {};
  EXPECT_EQ(convertUnicode(smile, 2, out16, 2, &written, false), ucrTargetExhausted);
  EXPECT_EQ(written, 1u);

  const unsigned short pair[] = {0xD83D, 0xDE00};
  unsigned int out32[2] = {};
  EXPECT_EQ(convertUnicode(pair, 2, out32, 2, &written, false), ucrOK);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(out32[0], 0x1F600u);
  unsigned char pair8[4] = {};
  EXPECT_EQ(convertUnicode(pair, 2, pair8, 3, nullptr, false), ucrTargetExhausted);
  EXPECT_EQ(convertUnicode(pair, 2, pair8, 4, &written, false), ucrOK);
  EXPECT_EQ(written, 4u);

  const unsigned char text[] = {'h', 0xC3, 0xA9};
  unsigned short text16[1] = {};
  EXPECT_EQ(convertUnicode(text, 3, text16, 1, &written, false), ucrTargetExhausted);
  EXPECT_EQ(written, 1u);
}

TEST(UnicodeConversionTest, StrictAndLenientSurrogateHandling) {
  const unsigned int lone[] = {'a', 0xD800, 'b'};
  unsigned char out8[16] = {};
  unsigned long written = 0;
  EXPECT_EQ(convertUnicode(lone, 3, out8, sizeof out8, &written, false), ucrSourceIllegal);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(convertUnicode(lone, 3, out8, sizeof out8, &written, true), ucrOK);
  EXPECT_EQ(written, 5u);

  // Above U+10FFFF: replaced and reported in both modes, conversion goes on.
  const unsigned int big[] = {0x110000, 'z'};
  EXPECT_EQ(convertUnicode(big, 2, out8, sizeof out8, &written, true), ucrSourceIllegal);
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(out8[3], 'z');
  // To UTF-16 strict mode drops it, reports it and goes on.
  unsigned short out16[4] = {};
  EXPECT_EQ(convertUnicode(big, 2, out16, 4, &written, false), ucrSourceIllegal);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(out16[0], 'z');

  const unsigned short unpaired[] = {0xD800, 'a'};
  unsigned int out32[4] = {};
  EXPECT_EQ(convertUnicode(unpaired, 2, out32, 4, &written, false), ucrSourceIllegal);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(convertUnicode(unpaired, 2, out32, 4, &written, true), ucrOK);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(out32[0], 0xD800u);
  EXPECT_EQ(convertUnicode(unpaired, 1, out32, 4, &written, true), ucrSourceExhausted);
}

TEST(UnicodeConversionTest, CoreLeavesTheSourceCursorOnTheFailingSequence) {
  const unsigned char text[] = {'a', 'b', 0xC0, 0x80};
  const unsigned char* source = text;
  unsigned int out[4];
  unsigned int* target = out;
  EXPECT_EQ(UnicodeCore::convertUTF8toUTF32(&source, text + 4, &target, out + 4, true), UnicodeCore::sourceIllegal);
  EXPECT_EQ(source, text + 2);
  EXPECT_EQ(target, out + 2);
}

// Path texts for system calls are UTF-8 whatever the C library's locale.
TEST(UnicodeConversionTest, MultiByteConversionIgnoresTheLocale) {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  std::string narrow;
  wideToMultiByte(L"/media/Fotos \u00C9t\u00E9/\u65E5.jpg", narrow);
  EXPECT_EQ(narrow, "/media/Fotos \xC3\x89t\xC3\xA9/\xE6\x97\xA5.jpg");
  std::wstring wide;
  multiByteToWide(narrow, wide);
  EXPECT_EQ(wide, L"/media/Fotos \u00C9t\u00E9/\u65E5.jpg");
  std::setlocale(LC_CTYPE, saved.c_str());

  // Text that is not valid gives the empty result, as does the empty text.
  wideToMultiByte(std::wstring(1, static_cast<wchar_t>(0xD800)), narrow);
  EXPECT_EQ(narrow, "");
  multiByteToWide(bytes({'a', 0xFF}), wide);
  EXPECT_EQ(wide, L"");
  multiByteToWide("", wide);
  EXPECT_EQ(wide, L"");
  // Like a C string, the text ends at its first NUL.
  wideToMultiByte(std::wstring(L"ab\0c", 4), narrow);
  EXPECT_EQ(narrow, "ab");
}

}  // namespace

}  // namespace UnicodeConversionTestFile
