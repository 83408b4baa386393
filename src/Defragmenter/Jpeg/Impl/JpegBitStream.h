#pragma once

#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace Log {
class ObjectLogger;
}

namespace ContentRecognition::Jpeg {

// What a read of bits answers.
enum class EBitRead : std::uint32_t {
  Complete = 0,  // every bit asked for was read
  Failed = 1,    // an invalid marker code, or the end of the data
  Marker = 2,    // a restart or other known marker ends the data after the bits read
};

// Reads a scan's entropy-coded data bit by bit, most significant bit first,
// over the tokens of a byte stream: stuffed FF 00 reads as the eight bits of
// FF, and a read stops at a marker instead of reading through it. Its position
// is one number, byte position × 8 + bit, that the gap search records and
// seeks back to, optionally with one trial gap applied to the byte stream.
// Lives for one scan on the scan thread; the byte stream is borrowed, outlives
// it and moves only through it meanwhile.
class JpegBitStream {
 public:
  explicit JpegBitStream(JpegByteStream& byteStream);

  // The bits read are in value, the first one highest, their number in
  // bitsRead. A marker right after the last bit asked for answers Marker
  // with bitsRead = count: callers take that as a complete read.
  EBitRead extract(std::uint32_t count, std::uint32_t& value, std::uint32_t& bitsRead, bool consume);
  EBitRead read(std::uint32_t count, std::uint32_t& value, std::uint32_t& bitsRead) {
    return extract(count, value, bitsRead, true);
  }
  // Leaves both streams where they were; only the last encountered marker
  // may change.
  EBitRead peek(std::uint32_t count, std::uint32_t& value, std::uint32_t& bitsRead) {
    return extract(count, value, bitsRead, false);
  }
  // Consumes bits without looking at them: only bits a peek returned, which
  // end at the latest just before a marker.
  void skip(std::uint32_t bits);
  void skipToEndOfByte();
  // The fast road of the scan decoding: bytes other than FF read as they
  // stand, without markers or stuffing to look for.
  //
  // When the current byte and the seven after it are data bytes other than
  // FF, all in the byte stream's loaded window, bits gets the
  // 64 - bitPosition() bits from the position, the first one highest (the
  // rest 0), and true: reads of up to 56 bits from here then meet no marker
  // and answer Complete. Otherwise false, and nothing moves.
  bool peekPlain(std::uint64_t& bits) const {
    std::uint32_t available = 0;
    const std::uint8_t* bytes = windowFromPosition(available);
    if (bytes == nullptr || available < 8 || !loadPlainWord(bytes, bits)) return false;
    bits <<= FBitPosition;
    return true;
  }
  // The loaded window from the current byte on and its size in count;
  // nullptr when the window does not hold the current byte.
  const std::uint8_t* windowFromPosition(std::uint32_t& count) const {
    const std::uint8_t* bytes = FByteStream->windowBytes(FByteStream->position(), 1);
    count = bytes == nullptr ? 0 : FByteStream->windowBytesFrom(FByteStream->position());
    return bytes;
  }
  // The 8 bytes as one number, the first one highest; false when one is FF.
  [[nodiscard]] static bool loadPlainWord(const std::uint8_t* bytes, std::uint64_t& word) {
    std::uint64_t raw = 0;
    std::memcpy(&raw, bytes, sizeof raw);
    const std::uint64_t ones = 0x0101010101010101u;
    if (((~raw - ones) & raw & (ones << 7)) != 0) return false;
    if constexpr (std::endian::native == std::endian::little) raw = __builtin_bswap64(raw);
    word = raw;
    return true;
  }
  // Moves to the bit of the window byte `bytes` on from the current one, as
  // reads would: the byte begins a data token (FF of a stuffed FF 00 too)
  // that the caller checked, as does every byte before it.
  void moveInWindow(std::uint32_t bytes, std::uint32_t bit) {
    FBitPosition = bit;
    if (bytes == 0) return;
    FByteStream->skipWindowBytes(bytes);
    FCurrentToken = *FByteStream->windowBytes(FByteStream->position(), 1);
  }
  // Moves count bits on, as read would: only over window bytes other than
  // FF that the caller checked, up to and including the byte the move ends in.
  void skipPlain(std::uint32_t count) {
    const std::uint32_t total = FBitPosition + count;
    const std::uint32_t bytes = total / 8;
    FBitPosition = total % 8;
    if (bytes == 0) return;
    FByteStream->skipWindowBytes(bytes);
    FCurrentToken = *FByteStream->windowBytes(FByteStream->position(), 1);
  }
  // See JpegByteStream::slideWindow; the position and its token stay.
  void slideWindow(std::uint32_t least) { FByteStream->slideWindow(least); }
  // Takes the token at the position; a data byte there is an error (logged),
  // consumed all the same and returned as the marker.
  void consumeMarker(std::uint8_t& marker);
  // Drops the byte stream's gaps and moves to a bit position.
  void seek(std::uint64_t bitPosition);
  // Gives the byte stream exactly the one gap, then moves to a bit position
  // counted with the gap applied.
  void seekWithGap(std::uint64_t gapPosition, std::uint64_t gapLength, std::uint64_t bitPosition);

  std::uint64_t position() const { return bytePosition() * 8 + FBitPosition; }
  std::uint64_t bytePosition() const { return FByteStream->position(); }
  std::uint32_t bitPosition() const { return FBitPosition; }
  // The last restart or known marker met (0xFFxx); 0 until one is met.
  std::uint16_t lastEncounteredMarker() const { return FLastEncounteredMarker; }
  bool verboseDebug() const { return FVerboseDebug; }

  // "01A4.5": the byte position in hexadecimal, at least 4 digits, and the bit.
  std::string positionString() const;
  void log(Log::ObjectLogger& logger) const;

 private:
  JpegByteStream* FByteStream;
  // The byte stream's token at its position: data, a marker, or none (0xFFFF).
  std::uint16_t FCurrentToken;
  // Bits of the current data byte already used; 0 on a marker or none.
  std::uint32_t FBitPosition = 0;
  std::uint16_t FLastEncounteredMarker = 0;
  bool FVerboseDebug;
};

}  // namespace ContentRecognition::Jpeg
