#include "Defragmenter/Jpeg/Impl/JpegBitStream.h"

#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"
#include "Defragmenter/Jpeg/Impl/JpegMarkers.h"
#include "Foundation/Log.h"
#include "Foundation/StringConversion.h"

#include <algorithm>

namespace ContentRecognition::Jpeg {

namespace {

using Label = Log::ObjectLogLineLabel;

bool isMarkerToken(std::uint16_t token) { return token >= 0x100; }
// 0xFFFF, the end of the data, has the low byte FF, which is no marker.
bool isRstToken(std::uint16_t token) { return isMarkerToken(token) && isRstMarker(static_cast<std::uint8_t>(token)); }
bool isKnownToken(std::uint16_t token) {
  return isMarkerToken(token) && isKnownMarker(static_cast<std::uint8_t>(token));
}

}  // namespace

JpegBitStream::JpegBitStream(JpegByteStream& byteStream)
    : FByteStream(&byteStream),
      FCurrentToken(byteStream.getMarkerOrData()),
      FVerboseDebug(byteStream.verboseDebug()) {}

EBitRead JpegBitStream::extract(std::uint32_t count, std::uint32_t& value, std::uint32_t& bitsRead, bool consume) {
  value = 0;
  bitsRead = 0;
  std::uint16_t token = FCurrentToken;
  std::uint32_t bit = FBitPosition;
  const std::uint64_t savedPosition = FByteStream->position();

  if (isMarkerToken(token)) {
    if (isRstToken(token) || isKnownToken(token)) return EBitRead::Marker;
    if (FVerboseDebug) LOG_TRACE << "Invalid value in bytestream";
    return EBitRead::Failed;
  }

  const auto commit = [&] {
    if (consume) {
      FBitPosition = bit;
      FCurrentToken = token;
    } else {
      FByteStream->setPosition(savedPosition);
    }
  };

  while (bitsRead < count) {
    const std::uint32_t take = std::min(count - bitsRead, 8 - bit);
    const std::uint32_t bits = (std::uint32_t{token} >> (8 - bit - take)) & ((1u << take) - 1);
    value = (value << take) | bits;
    bit += take;
    bitsRead += take;
    if (bit < 8) continue;

    bit = 0;
    FByteStream->skipMarkerOrData();
    token = FByteStream->getMarkerOrData();
    if (!isMarkerToken(token)) continue;
    commit();
    if (isRstToken(token)) {
      FLastEncounteredMarker = token;
      return EBitRead::Marker;
    }
    if (!isKnownToken(token)) {
      if (FVerboseDebug)
        LOG_TRACE << std::hex << "Invalid value in bytestream. " << Label("ValueInByteStream") << token;
      return EBitRead::Failed;
    }
    FLastEncounteredMarker = token;
    if (FVerboseDebug)
      LOG_TRACE << std::hex << "Found non-reset marker in bytestream. " << Label("ValueInByteStream") << token;
    return EBitRead::Marker;
  }
  commit();
  return EBitRead::Complete;
}

void JpegBitStream::skip(std::uint32_t bits) {
  bool moved = false;
  while (bits > 0) {
    if (bits < 8 - FBitPosition) {
      FBitPosition += bits;
      break;
    }
    bits -= 8 - FBitPosition;
    FBitPosition = 0;
    FByteStream->skipMarkerOrData();
    moved = true;
  }
  if (moved) FCurrentToken = FByteStream->getMarkerOrData();
}

void JpegBitStream::skipToEndOfByte() {
  if (FBitPosition != 0) skip(8 - FBitPosition);
}

void JpegBitStream::consumeMarker(std::uint8_t& marker) {
  const std::uint16_t token = FByteStream->skipMarkerOrData();
  if (!isMarkerToken(token))
    LOG_ERROR << std::dec << "Attempt to consume markert, but current value isn't a marker. " << Label("Token")
              << token;
  FCurrentToken = FByteStream->getMarkerOrData();
  marker = static_cast<std::uint8_t>(token);
}

void JpegBitStream::seek(std::uint64_t bitPosition) {
  FByteStream->clearGaps();
  FByteStream->setPosition(bitPosition / 8);
  FBitPosition = static_cast<std::uint32_t>(bitPosition % 8);
  FCurrentToken = FByteStream->getMarkerOrData();
}

void JpegBitStream::seekWithGap(std::uint64_t gapPosition, std::uint64_t gapLength, std::uint64_t bitPosition) {
  FByteStream->clearGaps();
  FByteStream->addGap(gapPosition, gapLength);
  FByteStream->setPosition(bitPosition / 8);
  FBitPosition = static_cast<std::uint32_t>(bitPosition % 8);
  FCurrentToken = FByteStream->getMarkerOrData();
}

std::string JpegBitStream::positionString() const {
  return Utils::toHexStringOfMinLength(bytePosition(), 4) + "." + Utils::toString(FBitPosition);
}

void JpegBitStream::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "Position", positionString());
  Log::logField(logger, "ValueInByteStream", Utils::toHexStringOfMinLength(FCurrentToken, 2));
}

}  // namespace ContentRecognition::Jpeg
