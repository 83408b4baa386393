#pragma once

#include "FileInfo/Parser.h"
#include "Foundation/SystemTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FileInf {

// One ID3 tag at offset 0 of the view: version 1 ("TAG", 128 bytes) or
// version 2 ("ID3", or the "3DI" of a footer, then a 10-byte header; frames of
// version 2.2 or of 2.3/2.4). The size result is the tag's length (10 + the
// header's size for version 2, footer not counted); no file type is set.
// Texts, track, duration and time are read only with the metadata flag.
//
// Results: Parsed; NotMine when the view starts with none of the three
// signatures; CutShort when the header, a version 1 record or (with metadata)
// the version 2 body is not wholly in the view. Without metadata a version 2
// tag is measured from its header alone. Texts of frames read before a
// failure stay.
class ID3Parser : public Parser {
 public:
  using Parser::Parser;
  ~ID3Parser() override;

  float duration() const { return FDuration; }  // seconds, from TLEN
  const Utils::SystemTime& timeStamp() const { return FTimeStamp; }
  const std::string& title() const { return FTitle; }
  const std::string& artist() const { return FArtist; }
  const std::string& album() const { return FAlbum; }
  const std::string& genre() const { return FGenre; }
  const std::string& copyright() const { return FCopyright; }
  const std::string& originalFileName() const { return FOriginalFileName; }
  int trackNumber() const { return FTrackNumber; }

  // The 7-bit groups of a synchsafe integer put together. The top bit of each
  // byte is not masked off.
  static std::uint32_t decodeValue(std::uint32_t value);
  // The name of a version 1 genre number, null for numbers without one (126 to 255).
  static const char* genreName(unsigned number);
  // The time of a text "yyyy[-mm[-dd[Thh[...]]]]" at midnight local time of
  // that day (two-digit pieces up to the sixth are checked and used, pieces of
  // other lengths skipped); 0 when the text names no valid time.
  static Utils::SystemTime parseID3Time(const std::string& text);

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  ParseResult parseID3v1();
  ParseResult parseID3v2();
  // The body behind the header, unsynchronisation undone; throws
  // DataAccessError when it is not wholly in the view.
  void readBody(std::uint32_t size, bool unsynchronised);
  void walkFrames(std::uint64_t position, bool synchsafeSizes);
  void walkFramesV22(std::uint64_t position);
  void applyFrame(const char* id, std::uint64_t offset, std::uint64_t length);
  void applyFrameV22(const char* id, std::uint64_t offset, std::uint64_t length);
  // The text of a text frame's data at body offset `offset`; never reads
  // outside [offset, offset + length).
  std::string extractID3String(std::uint64_t offset, std::uint64_t length);
  void setGenre(const std::string& text);

  std::vector<std::uint8_t> FBody;
  float FDuration = 0.0f;
  Utils::SystemTime FTimeStamp;
  std::string FTitle;
  std::string FArtist;
  std::string FAlbum;
  std::string FGenre;
  std::string FCopyright;
  std::string FOriginalFileName;
  int FTrackNumber = 0;
};

}  // namespace FileInf
