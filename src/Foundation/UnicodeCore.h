#pragma once

#include <string>

// The conversion core between UTF-8, UTF-16 and UTF-32. Every converter
// advances both cursors over what it consumed and produced; a stop leaves the
// source cursor on the first unit not converted, so a caller can resume or
// report the position. Buffer forms stop with targetExhausted when the next
// whole character does not fit; string forms grow the string instead.
namespace Utils::UnicodeCore {

enum ConversionResult : int {
  conversionOK = 0,
  sourceExhausted = 1,  // the source ends inside a sequence
  targetExhausted = 2,  // the destination is full
  sourceIllegal = 3,
};

using UTF8 = unsigned char;
using UTF16 = unsigned short;
using UTF32 = unsigned int;

ConversionResult convertUTF32toUTF16(const UTF32** sourceStart, const UTF32* sourceEnd, UTF16** targetStart,
                                     UTF16* targetEnd, bool lenient);
ConversionResult convertUTF16toUTF32(const UTF16** sourceStart, const UTF16* sourceEnd, UTF32** targetStart,
                                     UTF32* targetEnd, bool lenient);
ConversionResult convertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, bool lenient);
ConversionResult convertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, bool lenient);
ConversionResult convertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, bool lenient);
ConversionResult convertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, bool lenient);

// String forms: append to the destination, never targetExhausted.
ConversionResult convertUTF32toUTF16(const char32_t** sourceStart, const char32_t* sourceEnd,
                                     std::u16string& target, bool lenient);
ConversionResult convertUTF16toUTF32(const char16_t** sourceStart, const char16_t* sourceEnd,
                                     std::u32string& target, bool lenient);
ConversionResult convertUTF16toUTF8(const char16_t** sourceStart, const char16_t* sourceEnd, std::string& target,
                                    bool lenient);
ConversionResult convertUTF8toUTF16(const char** sourceStart, const char* sourceEnd, std::u16string& target,
                                    bool lenient);
ConversionResult convertUTF32toUTF8(const char32_t** sourceStart, const char32_t* sourceEnd, std::string& target,
                                    bool lenient);
ConversionResult convertUTF8toUTF32(const char** sourceStart, const char* sourceEnd, std::u32string& target,
                                    bool lenient);
// Wide (one code point per wchar_t) forms used by the std::wstring wrappers.
ConversionResult convertUTF32toUTF8(const wchar_t** sourceStart, const wchar_t* sourceEnd, std::string& target,
                                    bool lenient);
ConversionResult convertUTF8toUTF32(const char** sourceStart, const char* sourceEnd, std::wstring& target,
                                    bool lenient);

// One sequence of 1 to 4 bytes: continuation bytes in 0x80..0xBF, no overlong
// form, no surrogate, nothing above U+10FFFF.
bool isLegalUTF8(const UTF8* source, int length);
// The sequence that starts at source, its length taken from the lead byte;
// false when it would reach beyond sourceEnd or when source == sourceEnd.
bool isLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd);

}  // namespace Utils::UnicodeCore
