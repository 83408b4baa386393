#include "Foundation/UnicodeCore.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Utils::UnicodeCore {
namespace {

constexpr std::uint32_t kReplacementChar = 0xFFFD;
constexpr std::uint32_t kMaxBmp = 0xFFFF;
constexpr std::uint32_t kMaxLegalUtf32 = 0x10FFFF;
constexpr std::uint32_t kSurHighStart = 0xD800;
constexpr std::uint32_t kSurHighEnd = 0xDBFF;
constexpr std::uint32_t kSurLowStart = 0xDC00;
constexpr std::uint32_t kSurLowEnd = 0xDFFF;
constexpr int kHalfShift = 10;
constexpr std::uint32_t kHalfBase = 0x10000;
constexpr std::uint32_t kHalfMask = 0x3FF;

// Trailing bytes by lead byte: 0 up to 0xBF, then 1 (0xC0), 2 (0xE0), 3 (0xF0),
// 4 (0xF8) and 5 (0xFC). Five- and six-byte leads are read so that they can be
// rejected as a whole.
constexpr int trailingBytes(std::uint8_t lead) {
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF8) return 3;
  if (lead < 0xFC) return 4;
  return 5;
}

// What the accumulated lead and trailing bytes carry beyond the code point.
constexpr std::uint32_t kOffsetsFromUtf8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                               0x03C82080UL, 0xFA082080UL, 0x82082080UL};
constexpr std::uint8_t kFirstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

template <typename Unit>
std::uint32_t unitValue(Unit u) {
  return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(u));
}

template <typename Unit>
struct BufferSink {
  Unit* cur;
  Unit* end;
  bool room(std::size_t n) const { return static_cast<std::size_t>(end - cur) >= n; }
  void put(std::uint32_t v) { *cur++ = static_cast<Unit>(v); }
};

template <typename Str>
struct StringSink {
  Str& text;
  bool room(std::size_t) const { return true; }
  void put(std::uint32_t v) { text.push_back(static_cast<typename Str::value_type>(v)); }
};

bool isHighSurrogate(std::uint32_t c) { return c >= kSurHighStart && c <= kSurHighEnd; }
bool isLowSurrogate(std::uint32_t c) { return c >= kSurLowStart && c <= kSurLowEnd; }
bool isSurrogate(std::uint32_t c) { return c >= kSurHighStart && c <= kSurLowEnd; }

template <typename Sink>
void putUtf8(Sink& sink, std::uint32_t ch, int bytes) {
  std::uint8_t out[4];
  for (int i = bytes - 1; i > 0; --i) {
    out[i] = static_cast<std::uint8_t>((ch | 0x80) & 0xBF);
    ch >>= 6;
  }
  out[0] = static_cast<std::uint8_t>(ch | kFirstByteMark[bytes]);
  for (int i = 0; i < bytes; ++i) sink.put(out[i]);
}

// One code point as one unit, the sink having room for it. A surrogate on its
// own is no character: strict conversion stops before it, lenient conversion
// writes the replacement character.
template <typename Sink>
ConversionResult putScalar(Sink& sink, std::uint32_t ch, bool lenient) {
  if (!isSurrogate(ch)) {
    sink.put(ch);
  } else if (lenient) {
    sink.put(kReplacementChar);
  } else {
    return sourceIllegal;
  }
  return conversionOK;
}

// A code point up to kMaxLegalUtf32 as UTF-16, the sink having room for one
// unit: above the BMP as a surrogate pair, which needs room for two.
template <typename Sink>
ConversionResult putUtf16(Sink& sink, std::uint32_t ch, bool lenient) {
  if (ch <= kMaxBmp) return putScalar(sink, ch, lenient);
  if (!sink.room(2)) return targetExhausted;
  const std::uint32_t v = ch - kHalfBase;
  sink.put((v >> kHalfShift) + kSurHighStart);
  sink.put((v & kHalfMask) + kSurLowStart);
  return conversionOK;
}

template <typename Src, typename Sink>
ConversionResult utf32ToUtf16(const Src*& source, const Src* end, Sink& sink, bool lenient) {
  ConversionResult result = conversionOK;
  while (source < end) {
    if (!sink.room(1)) {
      result = targetExhausted;
      break;
    }
    const std::uint32_t ch = unitValue(*source);
    if (ch > kMaxLegalUtf32) {
      // Strict mode drops it, reports it, and goes on.
      if (lenient) sink.put(kReplacementChar);
      else result = sourceIllegal;
      ++source;
      continue;
    }
    const ConversionResult put = putUtf16(sink, ch, lenient);
    if (put != conversionOK) {
      result = put;
      break;
    }
    ++source;
  }
  return result;
}

// Reads one UTF-16 character; false with result set when conversion stops.
template <typename Src>
bool readUtf16(const Src*& source, const Src* end, bool lenient, std::uint32_t& ch, ConversionResult& result) {
  ch = unitValue(*source++);
  if (isHighSurrogate(ch)) {
    if (source < end) {
      const std::uint32_t ch2 = unitValue(*source);
      if (isLowSurrogate(ch2)) {
        ch = ((ch - kSurHighStart) << kHalfShift) + (ch2 - kSurLowStart) + kHalfBase;
        ++source;
      } else if (!lenient) {
        --source;
        result = sourceIllegal;
        return false;
      }
    } else {
      --source;
      result = sourceExhausted;
      return false;
    }
  } else if (!lenient && isLowSurrogate(ch)) {
    --source;
    result = sourceIllegal;
    return false;
  }
  return true;
}

template <typename Src, typename Sink>
ConversionResult utf16ToUtf32(const Src*& source, const Src* end, Sink& sink, bool lenient) {
  ConversionResult result = conversionOK;
  while (source < end) {
    const Src* const old = source;
    std::uint32_t ch = 0;
    if (!readUtf16(source, end, lenient, ch, result)) break;
    if (!sink.room(1)) {
      source = old;
      result = targetExhausted;
      break;
    }
    sink.put(ch);
  }
  return result;
}

int utf8Length(std::uint32_t& ch) {
  if (ch < 0x80) return 1;
  if (ch < 0x800) return 2;
  if (ch < 0x10000) return 3;
  if (ch <= kMaxLegalUtf32) return 4;
  ch = kReplacementChar;
  return 3;
}

template <typename Src, typename Sink>
ConversionResult utf16ToUtf8(const Src*& source, const Src* end, Sink& sink, bool lenient) {
  ConversionResult result = conversionOK;
  while (source < end) {
    const Src* const old = source;
    std::uint32_t ch = 0;
    if (!readUtf16(source, end, lenient, ch, result)) break;
    const int bytes = utf8Length(ch);
    if (!sink.room(static_cast<std::size_t>(bytes))) {
      source = old;
      result = targetExhausted;
      break;
    }
    putUtf8(sink, ch, bytes);
  }
  return result;
}

template <typename Src, typename Sink>
ConversionResult utf32ToUtf8(const Src*& source, const Src* end, Sink& sink, bool lenient) {
  ConversionResult result = conversionOK;
  while (source < end) {
    std::uint32_t ch = unitValue(*source++);
    if (!lenient && isSurrogate(ch)) {
      --source;
      result = sourceIllegal;
      break;
    }
    int bytes;
    if (ch <= kMaxLegalUtf32) {
      bytes = utf8Length(ch);
    } else {
      // Reported in both modes, replaced, and conversion goes on.
      ch = kReplacementChar;
      bytes = 3;
      result = sourceIllegal;
    }
    if (!sink.room(static_cast<std::size_t>(bytes))) {
      --source;
      result = targetExhausted;
      break;
    }
    putUtf8(sink, ch, bytes);
  }
  return result;
}

// Reads one UTF-8 sequence into ch; false with result set when it stops. The
// source cursor is left on the lead byte when the sequence is not consumed.
template <typename Src>
bool readUtf8(const Src*& source, const Src* end, std::uint32_t& ch, ConversionResult& result) {
  const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(source);
  const int extra = trailingBytes(bytes[0]);
  if (extra >= end - source) {
    result = sourceExhausted;
    return false;
  }
  if (!isLegalUTF8(bytes, extra + 1)) {
    result = sourceIllegal;
    return false;
  }
  ch = 0;
  for (int i = 0; i <= extra; ++i) {
    ch += bytes[i];
    if (i < extra) ch <<= 6;
  }
  ch -= kOffsetsFromUtf8[extra];
  source += extra + 1;
  return true;
}

template <typename Src, typename Sink>
ConversionResult utf8ToUtf16(const Src*& source, const Src* end, Sink& sink, bool lenient) {
  ConversionResult result = conversionOK;
  while (source < end) {
    const Src* const old = source;
    std::uint32_t ch = 0;
    if (!readUtf8(source, end, ch, result)) break;
    ConversionResult put = targetExhausted;
    if (sink.room(1)) {
      if (ch <= kMaxLegalUtf32) put = putUtf16(sink, ch, lenient);
      else put = lenient ? putScalar(sink, kReplacementChar, lenient) : sourceIllegal;
    }
    if (put != conversionOK) {
      source = old;
      result = put;
      break;
    }
  }
  return result;
}

template <typename Src, typename Sink>
ConversionResult utf8ToUtf32(const Src*& source, const Src* end, Sink& sink, bool lenient) {
  ConversionResult result = conversionOK;
  while (source < end) {
    const Src* const old = source;
    std::uint32_t ch = 0;
    if (!readUtf8(source, end, ch, result)) break;
    if (!sink.room(1)) {
      source = old;
      result = targetExhausted;
      break;
    }
    if (ch > kMaxLegalUtf32) {
      result = sourceIllegal;
      sink.put(kReplacementChar);
      continue;
    }
    const ConversionResult put = putScalar(sink, ch, lenient);
    if (put != conversionOK) {
      source = old;
      result = put;
      break;
    }
  }
  return result;
}

template <typename Src, typename Dst, typename Fn>
ConversionResult runBuffer(Fn fn, const Src** sourceStart, const Src* sourceEnd, Dst** targetStart, Dst* targetEnd,
                           bool lenient) {
  const Src* source = *sourceStart;
  BufferSink<Dst> sink{*targetStart, targetEnd};
  const ConversionResult result = fn(source, sourceEnd, sink, lenient);
  *sourceStart = source;
  *targetStart = sink.cur;
  return result;
}

template <typename Src, typename Str, typename Fn>
ConversionResult runString(Fn fn, const Src** sourceStart, const Src* sourceEnd, Str& target, bool lenient) {
  const Src* source = *sourceStart;
  StringSink<Str> sink{target};
  const ConversionResult result = fn(source, sourceEnd, sink, lenient);
  *sourceStart = source;
  return result;
}

}  // namespace

bool isLegalUTF8(const UTF8* source, int length) {
  if (length < 1 || length > 4) return false;
  const UTF8* p = source + length;
  UTF8 a;
  switch (length) {
    case 4:
      if ((a = *--p) < 0x80 || a > 0xBF) return false;
      [[fallthrough]];
    case 3:
      if ((a = *--p) < 0x80 || a > 0xBF) return false;
      [[fallthrough]];
    case 2:
      if ((a = *--p) > 0xBF) return false;
      switch (*source) {
        case 0xE0: if (a < 0xA0) return false; break;  // overlong three-byte form
        case 0xED: if (a > 0x9F) return false; break;  // encoded surrogate
        case 0xF0: if (a < 0x90) return false; break;  // overlong four-byte form
        case 0xF4: if (a > 0x8F) return false; break;  // above U+10FFFF
        default: if (a < 0x80) return false;
      }
      [[fallthrough]];
    case 1:
      if (*source >= 0x80 && *source < 0xC2) return false;
  }
  return *source <= 0xF4;
}

bool isLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd) {
  if (source >= sourceEnd) return false;
  const int length = trailingBytes(*source) + 1;
  if (length > sourceEnd - source) return false;
  return isLegalUTF8(source, length);
}

#define VX_UNICODE_BUFFER(NAME, SRC, DST, IMPL)                                                             \
  ConversionResult NAME(const SRC** sourceStart, const SRC* sourceEnd, DST** targetStart, DST* targetEnd,   \
                        bool lenient) {                                                                     \
    return runBuffer(IMPL<SRC, BufferSink<DST>>, sourceStart, sourceEnd, targetStart, targetEnd, lenient); \
  }
#define VX_UNICODE_STRING(NAME, SRC, STR, IMPL)                                                      \
  ConversionResult NAME(const SRC** sourceStart, const SRC* sourceEnd, STR& target, bool lenient) { \
    return runString(IMPL<SRC, StringSink<STR>>, sourceStart, sourceEnd, target, lenient);          \
  }

VX_UNICODE_BUFFER(convertUTF32toUTF16, UTF32, UTF16, utf32ToUtf16)
VX_UNICODE_BUFFER(convertUTF16toUTF32, UTF16, UTF32, utf16ToUtf32)
VX_UNICODE_BUFFER(convertUTF16toUTF8, UTF16, UTF8, utf16ToUtf8)
VX_UNICODE_BUFFER(convertUTF8toUTF16, UTF8, UTF16, utf8ToUtf16)
VX_UNICODE_BUFFER(convertUTF32toUTF8, UTF32, UTF8, utf32ToUtf8)
VX_UNICODE_BUFFER(convertUTF8toUTF32, UTF8, UTF32, utf8ToUtf32)

VX_UNICODE_STRING(convertUTF32toUTF16, char32_t, std::u16string, utf32ToUtf16)
VX_UNICODE_STRING(convertUTF16toUTF32, char16_t, std::u32string, utf16ToUtf32)
VX_UNICODE_STRING(convertUTF16toUTF8, char16_t, std::string, utf16ToUtf8)
VX_UNICODE_STRING(convertUTF8toUTF16, char, std::u16string, utf8ToUtf16)
VX_UNICODE_STRING(convertUTF32toUTF8, char32_t, std::string, utf32ToUtf8)
VX_UNICODE_STRING(convertUTF8toUTF32, char, std::u32string, utf8ToUtf32)
VX_UNICODE_STRING(convertUTF32toUTF8, wchar_t, std::string, utf32ToUtf8)
VX_UNICODE_STRING(convertUTF8toUTF32, char, std::wstring, utf8ToUtf32)

#undef VX_UNICODE_BUFFER
#undef VX_UNICODE_STRING

}  // namespace Utils::UnicodeCore
