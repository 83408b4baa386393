#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"

#include "BlockIO/DataView.h"
#include "BlockIO/Extent.h"
#include "BlockIO/ExtentMapping.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ContentRecognition::Jpeg {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

}  // namespace

JpegByteStream::JpegByteStream(Utils::DataView& view, std::uint64_t begin, std::uint64_t end)
    : FView(&view), FBegin(begin), FEnd(end == kToEnd ? view.byteSize() : end) {
  if (FEnd < FBegin) FEnd = FBegin;
}

void JpegByteStream::setPosition(std::uint64_t position) {
  if (position > length()) {
    LOG_ERROR << std::hex << "Invalid " << Label("Position") << position;
    FPosition = length();
    return;
  }
  FPosition = position;
}

std::uint8_t JpegByteStream::byteAt(std::uint64_t position) {
  if (position >= FCacheBegin && position < FCacheEnd) return FCache[position - FCacheBegin];
  if (setupCache(position) && position >= FCacheBegin && position < FCacheEnd) return FCache[position - FCacheBegin];
  return 0xFF;
}

std::uint16_t JpegByteStream::extractMarkerOrData(std::uint64_t& position) {
  if (FLastTokenLength != 0 && FLastTokenPosition == position) {
    position += FLastTokenLength;
    return FLastTokenValue;
  }
  const std::uint64_t end = length();
  if (position >= end) {
    if (FVerboseDebug) LOG_TRACE << std::hex << "Invalid " << Label("Position") << position;
    return kNoToken;
  }
  const std::uint8_t first = byteAt(position);
  if (first != 0xFF) {
    FLastTokenPosition = position;
    FLastTokenValue = first;
    FLastTokenLength = 1;
    position += 1;
    return first;
  }
  // Fill bytes. Positions from readableEnd on have no byte and read as 0xFF,
  // so the run reaches the end once it reaches them; stopping there keeps a
  // trial gap that reaches the end from costing one failed read per byte.
  const std::uint64_t readable = std::min(readableEnd(), end);
  std::uint64_t i = position + 1;
  while (i < readable && byteAt(i) == 0xFF) ++i;
  if (i >= readable) {
    if (FVerboseDebug)
      LOG_TRACE << std::hex << "Invalid " << Label("Position") << position << kSpace << Label("Pos") << end;
    return kNoToken;
  }
  const std::uint8_t code = byteAt(i);
  const std::uint16_t token = code == 0 ? 0x00FF : static_cast<std::uint16_t>(0xFF00 | code);
  const std::uint64_t tokenLength = i - position + 1;
  // A run of fill bytes too long for the memo is simply not remembered.
  if (tokenLength <= std::numeric_limits<std::uint32_t>::max()) {
    FLastTokenPosition = position;
    FLastTokenValue = token;
    FLastTokenLength = static_cast<std::uint32_t>(tokenLength);
  }
  position = i + 1;
  return token;
}

bool JpegByteStream::consumeRawBytes(void* destination, std::uint64_t count) {
  if (count > length() || FPosition > length() - count) return false;
  if (count == 0) return true;
  const auto inCache = [&] {
    return FPosition >= FCacheBegin && FPosition < FCacheEnd && count <= FCacheEnd - FPosition;
  };
  if (!inCache() && (!setupCache(FPosition) || !inCache())) {
    if (FVerboseDebug) LOG_TRACE << "Couldn't setup cache";
    return false;
  }
  std::memcpy(destination, FCache.data() + (FPosition - FCacheBegin), count);
  FPosition += count;
  return true;
}

bool JpegByteStream::consumeRawByte(std::uint8_t& byte) {
  if (FPosition >= length()) return false;
  byte = byteAt(FPosition);
  ++FPosition;
  return true;
}

void JpegByteStream::addGap(std::uint64_t gapBegin, std::uint64_t gapLength) {
  FGaps.insert(gapBegin, Utils::satAdd(gapBegin, gapLength));
  FDataExtents.clear();
  if (!FGaps.empty()) {
    Utils::ExtentSet whole;
    whole.insert(0, length());
    whole.subtract(FGaps, FDataExtents);
  }
  forgetCacheAndMemo();
}

void JpegByteStream::clearGaps() {
  FGaps.clear();
  FDataExtents.clear();
  forgetCacheAndMemo();
}

void JpegByteStream::forgetCacheAndMemo() {
  FCacheBegin = FCacheEnd = 0;
  FLastTokenPosition = 0;
  FLastTokenValue = 0;
  FLastTokenLength = 0;
}

bool JpegByteStream::setupCache(std::uint64_t position) {
  const std::uint64_t end = length();
  if (position >= end) {
    if (FVerboseDebug) LOG_TRACE << std::hex << "Invalid " << Label("Position") << position;
    return false;
  }
  const std::uint64_t window = position - position % (FCacheSize / 2);
  if (FGaps.empty()) {
    const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(FCacheSize, end - window));
    const std::uint8_t* bytes = FView->datathrow(FBegin + window, size);
    FCache.assign(bytes, bytes + size);
    FCacheBegin = window;
    FCacheEnd = window + size;
    return true;
  }

  // Trial gaps: the window counts gap-free positions; its pieces are raw
  // ranges inside [0, length), so no byte outside the stream is read.
  FCache.clear();
  FCacheBegin = FCacheEnd = 0;
  Utils::ExtentSet pieces;
  if (Utils::mapExtentRange(Utils::Extent(window, Utils::satAdd(window, FCacheSize)), FDataExtents, pieces)) {
    for (const Utils::Extent& piece : pieces) {
      if (piece.begin() >= end) break;
      const std::uint64_t pieceEnd = std::min(piece.end(), end);
      const auto size = static_cast<std::uint32_t>(pieceEnd - piece.begin());
      const std::uint8_t* bytes = FView->data(FBegin + piece.begin(), size);
      if (bytes == nullptr) {
        FCache.clear();
        break;
      }
      FCache.insert(FCache.end(), bytes, bytes + size);
    }
  }
  if (FCache.empty()) {
    if (FVerboseDebug) LOG_TRACE << std::hex << "No data at " << Label("Position") << position;
    return false;
  }
  FCacheBegin = window;
  FCacheEnd = window + FCache.size();
  return true;
}

void JpegByteStream::slideWindowNow() {
  const std::uint64_t end = length();
  if (FPosition >= end) return;
  const std::uint64_t window = FPosition - FPosition % (FCacheSize / 2);
  if (window == FCacheBegin && FCacheEnd > FCacheBegin) return;
  const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(FCacheSize, end - window));
  const std::uint8_t* bytes = FView->data(FBegin + window, size);
  if (bytes == nullptr) return;
  FCache.assign(bytes, bytes + size);
  FCacheBegin = window;
  FCacheEnd = window + size;
}

void JpegByteStream::log(Log::ObjectLogger& logger) const { Log::logField(logger, "Position", FPosition); }

}  // namespace ContentRecognition::Jpeg
