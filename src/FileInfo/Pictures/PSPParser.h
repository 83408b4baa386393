#pragma once

#include "FileInfo/Parser.h"
#include "Foundation/SystemTime.h"

#include <cstdint>
#include <string>

namespace FileInf {

// PaintShop Pro files: the header and the chain of "~BK" blocks behind it.
// The file size is where the chain ends (a header that cannot be read or has
// another tag); picture size, depth, creator texts and times come from the
// image-attributes and creator blocks. The parse flags change nothing.
// Results: 0, or 2 for another format, a missing header or an unreadable
// image-attributes chunk. Every parse starts from empty results.
class PSPParser : public Parser {
 public:
  using Parser::Parser;
  ~PSPParser() override;

  std::uint32_t width() const { return FWidth; }
  std::uint32_t height() const { return FHeight; }
  std::uint32_t bpp() const { return FBpp; }
  const std::string& title() const { return FTitle; }
  const std::string& artist() const { return FArtist; }
  const std::string& copyright() const { return FCopyright; }
  const std::string& description() const { return FDescription; }
  // Whole seconds since 1970; 0 when the file names no time.
  const Utils::SystemTime& createTime() const { return FCreateTime; }
  const Utils::SystemTime& modifyTime() const { return FModifyTime; }

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  // Creator fields from `position` up to the first head without the "~FL" tag.
  void readCreatorFields(std::uint64_t position);

  std::uint32_t FWidth = 0;
  std::uint32_t FHeight = 0;
  std::uint32_t FBpp = 0;
  std::string FTitle;
  std::string FArtist;
  std::string FCopyright;
  std::string FDescription;
  Utils::SystemTime FCreateTime;
  Utils::SystemTime FModifyTime;
};

}  // namespace FileInf
