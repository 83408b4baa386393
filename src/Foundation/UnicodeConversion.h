#pragma once

#include <string>

// Conversions between the program's two text forms, UTF-8 in std::string and
// one code point per unit in std::wstring, and the UTF-16/UTF-32 strings that
// file systems hand us. The string wrappers are lenient and never throw for
// bad input: an ill-formed UTF-8 sequence ends the text there, a surrogate
// unit is passed on as its three-byte form, a unit above U+10FFFF becomes
// U+FFFD. Callers that must know test first (isValidUTF16/isValidUTF32) or use
// convertUnicode and read its result. All functions are stateless and
// thread-safe; none depends on the C library's locale.
namespace Utils {

enum EUnicodeConversionResult : int {
  ucrOK = 0,
  ucrSourceExhausted = 1,
  ucrSourceIllegal = 2,
  ucrTargetExhausted = 3,
};

// Buffer entry points: (source, length in units, destination, capacity in
// units, units written or null, lenient).
EUnicodeConversionResult convertUnicode(const unsigned int* source, unsigned long sourceLength, unsigned char* dest,
                                        unsigned long destCapacity, unsigned long* written, bool lenient);
EUnicodeConversionResult convertUnicode(const unsigned char* source, unsigned long sourceLength, unsigned int* dest,
                                        unsigned long destCapacity, unsigned long* written, bool lenient);
EUnicodeConversionResult convertUnicode(const unsigned char* source, unsigned long sourceLength,
                                        unsigned short* dest, unsigned long destCapacity, unsigned long* written,
                                        bool lenient);
EUnicodeConversionResult convertUnicode(const unsigned short* source, unsigned long sourceLength,
                                        unsigned char* dest, unsigned long destCapacity, unsigned long* written,
                                        bool lenient);
EUnicodeConversionResult convertUnicode(const unsigned short* source, unsigned long sourceLength,
                                        unsigned int* dest, unsigned long destCapacity, unsigned long* written,
                                        bool lenient);
EUnicodeConversionResult convertUnicode(const unsigned int* source, unsigned long sourceLength,
                                        unsigned short* dest, unsigned long destCapacity, unsigned long* written,
                                        bool lenient);

// Wide <-> UTF-8, keeping embedded NUL characters.
void wideToUtf8(const std::wstring& text, std::string& out);
std::string wideToUtf8(const std::wstring& text);
std::string wideToUtf8(const wchar_t* text);
void wideToUtf8(const wchar_t* text, std::string& out);
void utf8ToWide(const std::string& text, std::wstring& out);
std::wstring utf8ToWide(const std::string& text);
std::wstring utf8ToWide(const char* text);
void utf8ToWide(const char* text, std::wstring& out);

std::string utf16ToUtf8(const std::u16string& text);
std::string utf32ToUtf8(const std::u32string& text);
std::u16string utf8ToUtf16(const std::string& text);
std::u32string utf8ToUtf32(const std::string& text);
std::u16string utf32ToUtf16(const std::u32string& text);
std::u32string utf16ToUtf32(const std::u16string& text);
// These two take the text as NUL-terminated: they stop at the first 0 unit.
std::u32string wideToUtf32(const std::wstring& text);
std::wstring utf32ToWide(const std::u32string& text);
// The text up to its first 0 unit, as UTF-8 (what log lines use).
std::string toUtf8String(const std::wstring& text);
std::wstring toWideString(const std::string& text);
std::u16string wideToUtf16(const std::wstring& text);
std::wstring utf16ToWide(const std::u16string& text);

bool isValidUTF16(const std::u16string& text);
bool isValidUTF32(const std::u32string& text);
bool isValidUTF32(const std::wstring& text);
// True when the text begins with one complete, legal UTF-8 sequence.
bool isValidUTF8Sequence(const std::string& text);

// Text for and from system calls (paths, names). Always UTF-8, whatever the
// C library's locale: a path that is not valid text yields the empty result,
// as does an empty text. Stops at the first NUL like the C string it feeds.
void wideToMultiByte(const std::wstring& text, std::string& out);
void multiByteToWide(const std::string& text, std::wstring& out);

}  // namespace Utils
