#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>
#include <map>

namespace FileInf {

// An MPEG-1 or MPEG-2 program stream (the pack and packet layer): walks the
// packs from offset 0, decides MPEG1, MPEG2 or MOD (a private stream 2 packet
// with "CANON" near its start), finds where the stream ends and takes the
// picture size, frame rate and video bit rate from the first sequence header
// of each video stream, the audio rate and bit rate from the first frame
// header of each audio stream, and the program mux rate.
//
// Results: Parsed when the walk ended normally (program end code, the pack
// limit, or the end of the data where a start code was due: streams written
// without an end code end with their last pack); Partial when a pack could
// not be parsed (unknown start code, a bad first audio or video header): the
// size then ends before the packet that failed; NotMine when the data does
// not begin with a pack start code; CutShort when a header is cut by the end
// of the data. The size (flag bit 2) is a 64-bit offset and never passes the
// end of the data. Without the size flag the walk stops after 500 packs.
class MPEGPSParser : public Parser {
 public:
  using Parser::Parser;
  ~MPEGPSParser() override;

  std::uint32_t width() const { return FWidth; }
  std::uint32_t height() const { return FHeight; }
  std::uint32_t bitRate() const { return FBitRate; }  // program mux rate, bits per second
  std::uint32_t videoChannels() const { return FVideoChannels; }
  std::uint32_t audioChannels() const { return FAudioChannels; }
  std::uint32_t videoBitRate() const { return FVideoBitRate; }
  std::uint32_t audioFrequency() const { return FAudioFrequency; }
  std::uint32_t audioBitRate() const { return FAudioBitRate; }
  float fps() const { return FFps; }

  void log(Log::ObjectLogger& logger) const override;

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  // How one pack ended.
  enum class PackEnd { nextCode, dataEnd, failed };

  std::uint32_t peekBits(unsigned n, std::uint64_t ahead = 0);
  std::uint32_t readBits(unsigned n);
  void skipBits(std::uint64_t n) { FBitPosition += n; }
  void skipPacket();
  std::uint32_t nextStartCode();
  std::uint64_t bytePosition() const { return FBitPosition / 8; }
  bool atDataEnd() const { return bytePosition() >= FDataLength; }

  PackEnd parsePack();
  void parsePackHeader();
  void skipPESHeader();
  [[nodiscard]] bool parseAudioHeader();
  [[nodiscard]] bool parseSequenceHeader();
  void checkCanonTag();
  void recordSize() { FRecordedSize = bytePosition(); }
  // The start of a further stream behind the recorded size (0xFF filler
  // passed over), or -1 when there is none.
  std::int64_t findFollowingSegment();

  std::uint64_t FBitPosition = 0;
  std::uint64_t FDataLength = 0;
  std::uint64_t FRecordedSize = 0;
  std::uint32_t FWidth = 0;
  std::uint32_t FHeight = 0;
  std::uint32_t FVideoBitRate = 0;  // variableBitRate while the walk runs
  std::uint32_t FAudioBitRate = 0;
  std::uint32_t FBitRate = 0;
  std::uint32_t FVideoChannels = 0;
  std::uint32_t FAudioChannels = 0;
  std::uint32_t FAudioFrequency = 0;
  float FFps = 0.0f;
  std::map<std::uint32_t, std::int32_t> FStreamPackets;  // stream id (0xBD to 0xEF) -> packets seen
};

}  // namespace FileInf
