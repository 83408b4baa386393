#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>

namespace FileInf {

// Ogg files: the chain of pages from a page that begins a logical stream
// (header type exactly "beginning of stream") to the page where every stream
// begun so far has ended. Pages are followed per stream by serial number, so
// a multiplexed file (Theora with Vorbis) is measured whole; a stream that
// begins after all earlier ones ended is a file of its own and is not joined.
// A page that does not begin "OggS", belongs to no begun stream or does not
// fit the data ends the walk before it: the file then ends with the pages
// walked so far (a recording cut off without its last page). No metadata, and
// the flags are not consulted.
class OGGParser : public Parser {
 public:
  static constexpr std::uint32_t pageHeaderSize = 27;

  using Parser::Parser;
  ~OGGParser() override;

 protected:
  ParseResult doParse() override;
  void reset() override {}
};

}  // namespace FileInf
