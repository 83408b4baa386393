#include "Foundation/UnicodeConversion.h"

#include "Foundation/UnicodeCore.h"

#include <vector>

namespace Utils {

using namespace UnicodeCore;

namespace {

EUnicodeConversionResult fromCore(ConversionResult r) {
  switch (r) {
    case conversionOK: return ucrOK;
    case sourceExhausted: return ucrSourceExhausted;
    case targetExhausted: return ucrTargetExhausted;
    default: return ucrSourceIllegal;
  }
}

template <typename Src, typename Dst>
EUnicodeConversionResult runEntry(ConversionResult (*fn)(const Src**, const Src*, Dst**, Dst*, bool),
                                  const Src* source, unsigned long sourceLength, Dst* dest,
                                  unsigned long destCapacity, unsigned long* written, bool lenient) {
  const Src* s = source;
  Dst* d = dest;
  const ConversionResult r = fn(&s, source + sourceLength, &d, dest + destCapacity, lenient);
  if (written) *written = static_cast<unsigned long>(d - dest);
  return fromCore(r);
}

template <typename Str>
std::basic_string<typename Str::value_type> upToNul(const Str& text) {
  const auto nul = text.find(typename Str::value_type(0));
  return nul == Str::npos ? text : text.substr(0, nul);
}

}  // namespace

EUnicodeConversionResult convertUnicode(const unsigned int* source, unsigned long sourceLength, unsigned char* dest,
                                        unsigned long destCapacity, unsigned long* written, bool lenient) {
  return runEntry<UTF32, UTF8>(convertUTF32toUTF8, source, sourceLength, dest, destCapacity, written, lenient);
}
EUnicodeConversionResult convertUnicode(const unsigned char* source, unsigned long sourceLength, unsigned int* dest,
                                        unsigned long destCapacity, unsigned long* written, bool lenient) {
  return runEntry<UTF8, UTF32>(convertUTF8toUTF32, source, sourceLength, dest, destCapacity, written, lenient);
}
EUnicodeConversionResult convertUnicode(const unsigned char* source, unsigned long sourceLength,
                                        unsigned short* dest, unsigned long destCapacity, unsigned long* written,
                                        bool lenient) {
  return runEntry<UTF8, UTF16>(convertUTF8toUTF16, source, sourceLength, dest, destCapacity, written, lenient);
}
EUnicodeConversionResult convertUnicode(const unsigned short* source, unsigned long sourceLength,
                                        unsigned char* dest, unsigned long destCapacity, unsigned long* written,
                                        bool lenient) {
  return runEntry<UTF16, UTF8>(convertUTF16toUTF8, source, sourceLength, dest, destCapacity, written, lenient);
}
EUnicodeConversionResult convertUnicode(const unsigned short* source, unsigned long sourceLength,
                                        unsigned int* dest, unsigned long destCapacity, unsigned long* written,
                                        bool lenient) {
  return runEntry<UTF16, UTF32>(convertUTF16toUTF32, source, sourceLength, dest, destCapacity, written, lenient);
}
EUnicodeConversionResult convertUnicode(const unsigned int* source, unsigned long sourceLength,
                                        unsigned short* dest, unsigned long destCapacity, unsigned long* written,
                                        bool lenient) {
  return runEntry<UTF32, UTF16>(convertUTF32toUTF16, source, sourceLength, dest, destCapacity, written, lenient);
}

// The string forms never run out of room, so appending gives exactly what a
// worst-case buffer (4 bytes per unit, 1 unit per byte) would.
void wideToUtf8(const std::wstring& text, std::string& out) {
  std::string result;
  result.reserve(text.size());
  const wchar_t* s = text.data();
  convertUTF32toUTF8(&s, text.data() + text.size(), result, true);
  out = std::move(result);
}
std::string wideToUtf8(const std::wstring& text) {
  std::string out;
  wideToUtf8(text, out);
  return out;
}
std::string wideToUtf8(const wchar_t* text) { return wideToUtf8(std::wstring(text ? text : L"")); }
void wideToUtf8(const wchar_t* text, std::string& out) { wideToUtf8(std::wstring(text ? text : L""), out); }

void utf8ToWide(const std::string& text, std::wstring& out) {
  std::wstring result;
  result.reserve(text.size());
  const char* s = text.data();
  convertUTF8toUTF32(&s, text.data() + text.size(), result, true);
  out = std::move(result);
}
std::wstring utf8ToWide(const std::string& text) {
  std::wstring out;
  utf8ToWide(text, out);
  return out;
}
std::wstring utf8ToWide(const char* text) { return utf8ToWide(std::string(text ? text : "")); }
void utf8ToWide(const char* text, std::wstring& out) { utf8ToWide(std::string(text ? text : ""), out); }

std::string utf16ToUtf8(const std::u16string& text) {
  std::string out;
  const char16_t* s = text.data();
  convertUTF16toUTF8(&s, text.data() + text.size(), out, true);
  return out;
}
std::string utf32ToUtf8(const std::u32string& text) {
  std::string out;
  const char32_t* s = text.data();
  convertUTF32toUTF8(&s, text.data() + text.size(), out, true);
  return out;
}
std::u16string utf8ToUtf16(const std::string& text) {
  std::u16string out;
  const char* s = text.data();
  convertUTF8toUTF16(&s, text.data() + text.size(), out, true);
  return out;
}
std::u32string utf8ToUtf32(const std::string& text) {
  std::u32string out;
  const char* s = text.data();
  convertUTF8toUTF32(&s, text.data() + text.size(), out, true);
  return out;
}
std::u16string utf32ToUtf16(const std::u32string& text) { return utf8ToUtf16(utf32ToUtf8(text)); }
std::u32string utf16ToUtf32(const std::u16string& text) { return utf8ToUtf32(utf16ToUtf8(text)); }

std::u32string wideToUtf32(const std::wstring& text) {
  const std::wstring cut = upToNul(text);
  return std::u32string(cut.begin(), cut.end());
}
std::wstring utf32ToWide(const std::u32string& text) {
  const std::u32string cut = upToNul(text);
  std::wstring out;
  out.reserve(cut.size());
  for (char32_t c : cut) out.push_back(static_cast<wchar_t>(c));
  return out;
}
std::string toUtf8String(const std::wstring& text) { return utf32ToUtf8(wideToUtf32(text)); }
std::wstring toWideString(const std::string& text) { return utf32ToWide(utf8ToUtf32(text)); }
std::u16string wideToUtf16(const std::wstring& text) { return utf8ToUtf16(toUtf8String(text)); }
std::wstring utf16ToWide(const std::u16string& text) { return utf32ToWide(utf16ToUtf32(text)); }

bool isValidUTF16(const std::u16string& text) {
  std::string scratch;
  const char16_t* s = text.data();
  return convertUTF16toUTF8(&s, text.data() + text.size(), scratch, false) == conversionOK;
}
bool isValidUTF32(const std::u32string& text) {
  std::string scratch;
  const char32_t* s = text.data();
  return convertUTF32toUTF8(&s, text.data() + text.size(), scratch, false) == conversionOK;
}
bool isValidUTF32(const std::wstring& text) {
  std::string scratch;
  const wchar_t* s = text.data();
  return convertUTF32toUTF8(&s, text.data() + text.size(), scratch, false) == conversionOK;
}
bool isValidUTF8Sequence(const std::string& text) {
  const auto* bytes = reinterpret_cast<const UTF8*>(text.data());
  return isLegalUTF8Sequence(bytes, bytes + text.size());
}

void wideToMultiByte(const std::wstring& text, std::string& out) {
  out.clear();
  const std::wstring cut = upToNul(text);
  std::string result;
  const wchar_t* s = cut.data();
  if (convertUTF32toUTF8(&s, cut.data() + cut.size(), result, false) == conversionOK) out = std::move(result);
}
void multiByteToWide(const std::string& text, std::wstring& out) {
  out.clear();
  const std::string cut = upToNul(text);
  std::wstring result;
  const char* s = cut.data();
  if (convertUTF8toUTF32(&s, cut.data() + cut.size(), result, false) == conversionOK) out = std::move(result);
}

}  // namespace Utils
