#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>
#include <string>

namespace FileInf {

// RealAudio files with a version 3 or version 4 header (".ra" 0xFD, then the
// version): the size from the header's length fields, and with the metadata
// flag the title, author and copyright texts and, for version 4, the channel
// count and sampling frequency. Any read the view cannot supply is CutShort;
// the 56-byte version 4 header is read for every version.
class RAParser : public Parser {
 public:
  static constexpr std::uint32_t headerSize = 56;

  using Parser::Parser;
  ~RAParser() override;

  std::uint32_t audioChannels() const { return FAudioChannels; }
  std::uint32_t audioFrequency() const { return FAudioFrequency; }
  const std::string& title() const { return FTitle; }
  const std::string& author() const { return FAuthor; }
  const std::string& copyright() const { return FCopyright; }

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  ParseResult parseVersion3();
  ParseResult parseVersion4();
  // Reads the length byte at `position` and the text after it; moves past both.
  std::string readText(std::uint64_t& position);
  void readTexts(std::uint64_t& position);

  std::uint32_t FAudioChannels = 0;
  std::uint32_t FAudioFrequency = 0;
  std::string FTitle;
  std::string FAuthor;
  std::string FCopyright;
};

}  // namespace FileInf
