#pragma once

#include "FileInfo/Parser.h"
#include "FileInfo/Video/ASFGUID.h"
#include "Foundation/SystemTime.h"

#include <cstdint>
#include <set>
#include <string>

namespace FileInf {

// Advanced Systems Format files (Windows Media audio and video). The file must
// begin with an object whose GUID is on the ASF format's list; the parser then
// walks the Header Object's children for metadata and stream kinds, and steps
// over the top-level objects behind it to measure the file.
//
// Results: Parsed when the header walk reached its end; Partial when it
// stopped early at an unknown GUID, a Header Object (the next file), an object
// it could not read or a size that would not move it forward (what it collected up to there stays, and the file
// is still typed and measured); NotMine when the first object's GUID is not
// known; CutShort when the first 30 bytes are not there. The measured size
// never passes the view's end. Writes no log lines.
class ASFParser : public Parser {
 public:
  using Parser::Parser;
  ~ASFParser() override;

  static bool isKnownGUID(const ASFGUID& guid);

  std::uint32_t width() const { return FWidth; }
  std::uint32_t height() const { return FHeight; }
  std::uint32_t bitRate() const { return FBitRate; }
  std::uint32_t bitsPerPixel() const { return FBitsPerPixel; }
  std::uint32_t audioChannels() const { return FAudioChannels; }
  std::uint32_t videoBitRate() const { return FVideoBitRate; }
  std::uint32_t audioBitRate() const { return FAudioBitRate; }
  std::uint32_t horizontalPPM() const { return FHorizontalPPM; }
  std::uint32_t verticalPPM() const { return FVerticalPPM; }
  std::uint32_t videoChannels() const { return static_cast<std::uint32_t>(FVideoStreams.size()); }
  // Seconds, in whole tenths (truncated); 0 when not known.
  float duration() const { return FDuration; }
  const Utils::SystemTime& timeStamp() const { return FTimeStamp; }
  const std::string& title() const { return FTitle; }
  const std::string& author() const { return FAuthor; }
  const std::string& copyright() const { return FCopyright; }
  const std::string& description() const { return FDescription; }

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  // A known GUID other than the Header Object's: what the walks step over.
  static bool isWalkedObject(const ASFGUID& guid);
  // The end of the object of `objectSize` bytes at `position`, or 0 when that
  // size is below an object head or would not move the walk forward.
  static std::uint64_t objectEnd(std::uint64_t position, std::uint64_t objectSize);
  // Moves to `end` and records it as the file's end so far.
  void stepTo(std::uint64_t& position, std::uint64_t end);

  void readFileProperties(std::uint64_t position);
  void readStreamProperties(std::uint64_t position);
  void readContentDescription(std::uint64_t position);
  void readStreamBitrates(std::uint64_t position);

  std::string FTitle;
  std::string FAuthor;
  std::string FCopyright;
  std::string FDescription;
  std::set<std::uint32_t> FVideoStreams;
  std::set<std::uint32_t> FAudioStreams;
  std::uint32_t FBitRate = 0;
  float FDuration = 0.0f;
  Utils::SystemTime FTimeStamp;
  std::uint32_t FAudioBitRate = 0;
  std::uint32_t FVideoBitRate = 0;
  std::uint32_t FWidth = 0;
  std::uint32_t FHeight = 0;
  std::uint32_t FBitsPerPixel = 0;
  std::uint32_t FAudioChannels = 0;
  std::uint32_t FHorizontalPPM = 0;
  std::uint32_t FVerticalPPM = 0;
};

}  // namespace FileInf
