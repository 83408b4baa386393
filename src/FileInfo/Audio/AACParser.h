#pragma once

#include "FileInfo/Audio/AACFrameHeader.h"
#include "FileInfo/Audio/TaggedStreamParser.h"

#include <cstdint>

namespace FileInf {

// An AAC stream in ADTS framing (file type AAC) with the tags of
// TaggedStreamParser, which gives the walk, the size and the results.
// Profile, sampling frequency index and channel configuration stay the same
// along the chain; frame lengths may change. A header may lie up to 2 bytes
// before or 3 after where the previous frame ends; a step that does not move
// the walk forward ends it. No audio properties are read.
class AACParser : public TaggedStreamParser {
 public:
  using TaggedStreamParser::TaggedStreamParser;
  ~AACParser() override;

  // A header that could start a stream: the test to run at a candidate byte
  // before building a parser. Reads 7 bytes.
  static bool isFrameHeader(const std::uint8_t* bytes) { return AACFrameHeader::from(bytes).isPlausible(); }

 protected:
  void startWalk() override;
  [[nodiscard]] bool parseFrame() override;
  EFileType streamType() const override { return ftAAC; }

 private:
  bool acceptsHeaderAt(std::uint64_t offset, AACFrameHeader& header);

  AACFrameHeader FLastHeader;
};

}  // namespace FileInf
