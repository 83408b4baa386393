#pragma once

#include "BlockIO/ExtentSet.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace Utils {
class DataView;
}

namespace ContentRecognition::Jpeg {

// The only reader of a candidate JPEG during reassembly. Positions count from
// `begin` of the view. Splits the bytes into tokens: 0x00-0xFF a data byte
// (FF 00, with any fill bytes before the 00, is the data byte 0xFF), 0xFF01-
// 0xFFFE a marker with its fill bytes, 0xFFFF none (at the end, or only 0xFF
// bytes left). Holds trial gaps: raw ranges that reading skips, so that
// positions count the bytes outside them. Lives for one assembly on the scan
// thread; the view is borrowed and must outlive it.
//
// Failures answer 0xFF, 0xFFFF or false. The one exception: without gaps a
// window that the view cannot supply throws Utils::DataAccessError, which ends
// the assembly.
class JpegByteStream {
 public:
  static constexpr std::uint64_t kToEnd = ~std::uint64_t{0};
  static constexpr std::uint16_t kNoToken = 0xFFFF;

  // end kToEnd: the view's byte size. An end before begin gives an empty stream.
  JpegByteStream(Utils::DataView& view, std::uint64_t begin, std::uint64_t end);

  std::uint64_t position() const { return FPosition; }
  // A position past the end logs an error and stops at the end.
  void setPosition(std::uint64_t position);
  // end − begin, whatever gaps are applied.
  std::uint64_t length() const { return FEnd - FBegin; }

  bool verboseDebug() const { return FVerboseDebug; }
  void setVerboseDebug(bool verbose) { FVerboseDebug = verbose; }

  // 0xFF for a position without a byte behind it.
  std::uint8_t byteAt(std::uint64_t position);
  // The byte is 0xFF, or there is none.
  bool isMarker() { return isMarker(FPosition); }
  bool isMarker(std::uint64_t position) { return byteAt(position) == 0xFF; }

  // The token at position; moves position past it unless it is kNoToken.
  std::uint16_t extractMarkerOrData(std::uint64_t& position);
  std::uint16_t getMarkerOrData() { return getMarkerOrData(FPosition); }
  std::uint16_t getMarkerOrData(std::uint64_t position) { return extractMarkerOrData(position); }
  std::uint16_t skipMarkerOrData() { return extractMarkerOrData(FPosition); }

  // The next bytes as they stand, no token interpretation; false (nothing
  // copied, position unchanged) when they are not all there.
  [[nodiscard]] bool consumeRawBytes(void* destination, std::uint64_t count);
  // False at the end; an unreadable byte is delivered as 0xFF.
  [[nodiscard]] bool consumeRawByte(std::uint8_t& byte);
  // A record of bytes in file order; the caller decodes its fields.
  template <typename T>
  [[nodiscard]] bool consumeRawValue(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    return consumeRawBytes(&value, sizeof(T));
  }

  // From now on the raw range [gapBegin, gapBegin + gapLength) is skipped.
  // The position is not changed.
  void addGap(std::uint64_t gapBegin, std::uint64_t gapLength);
  void clearGaps();

  // Loads the window that holds position.
  [[nodiscard]] bool setupCache(std::uint64_t position);
  // The count raw bytes from position when the loaded window holds them all,
  // else nullptr; loads nothing. Valid until the window changes.
  const std::uint8_t* windowBytes(std::uint64_t position, std::uint32_t count) const {
    if (position < FCacheBegin || position >= FCacheEnd || FCacheEnd - position < count) return nullptr;
    return FCache.data() + (position - FCacheBegin);
  }
  // The loaded window's bytes from position on; 0 outside it.
  std::uint32_t windowBytesFrom(std::uint64_t position) const {
    return position < FCacheBegin || position >= FCacheEnd ? 0 : static_cast<std::uint32_t>(FCacheEnd - position);
  }
  // Moves past count data bytes that windowBytes gave from the position.
  void skipWindowBytes(std::uint32_t count) { FPosition += count; }
  // Loads the window that holds the position again when fewer than `least`
  // of its bytes are left, so that decoding runs on in one window instead of
  // crossing into the next byte by byte. Only without trial gaps, and only
  // where the view has the bytes: a failed read is left to the reads that
  // need those bytes, as before.
  void slideWindow(std::uint32_t least) {
    if (windowBytesFrom(FPosition) < least && FGaps.empty()) slideWindowNow();
  }

  void log(Log::ObjectLogger& logger) const;

 private:
  static constexpr std::uint32_t kCacheSize = 16384;

  void forgetCacheAndMemo();
  void slideWindowNow();
  // Positions at or past this have no byte behind them.
  std::uint64_t readableEnd() const { return FGaps.empty() ? length() : FDataExtents.sum(); }

  Utils::DataView* FView;
  std::uint32_t FCacheSize = kCacheSize;
  std::uint64_t FBegin;
  std::uint64_t FEnd;
  std::uint64_t FPosition = 0;
  bool FVerboseDebug = false;
  Utils::ExtentSet FGaps;
  Utils::ExtentSet FDataExtents;
  std::uint64_t FLastTokenPosition = 0;
  std::uint16_t FLastTokenValue = 0;
  std::uint32_t FLastTokenLength = 0;
  std::uint64_t FCacheBegin = 0;
  std::uint64_t FCacheEnd = 0;
  std::vector<std::uint8_t> FCache;
};

}  // namespace ContentRecognition::Jpeg
