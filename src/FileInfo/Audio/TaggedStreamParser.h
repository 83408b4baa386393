#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>
#include <memory>

namespace FileInf {

class ID3Parser;

// The part that MPEG audio and ADTS AAC streams share: an optional leading
// ID3 version 2 tag, a chain of at least 100 frames walked by the subclass,
// then trailing tags behind the last frame: an ID3 version 2.4 footer
// ("3DI"), a Lyrics3 block ("LYRICS" ... "LYRICS200"/"LYRICSEND") and an ID3
// version 1 tag ("TAG"). The size is the end of the last of those found, or
// the end of the frames without the size flag. The texts come from the last
// tag whose parse succeeded.
//
// Results: Parsed; Partial when a trailing "3DI" or "TAG" was found whose tag
// does not parse (there is then no current tag); NotMine for fewer than 100
// frames or a leading "ID3" that does not parse; CutShort for a view of fewer
// than 3 bytes.
class TaggedStreamParser : public Parser {
 public:
  static constexpr std::uint32_t minimumFrames = 100;

  TaggedStreamParser(Utils::DataView& parent, std::uint64_t offset, std::uint64_t limit);
  ~TaggedStreamParser() override;

  // The tag of the last successful tag step, or null.
  const ID3Parser* tagParser() const { return FTagParser.get(); }

 protected:
  ParseResult doParse() final;
  // Subclasses clear their own results and call this.
  void reset() override;

  // Clears the remembered header before a walk.
  virtual void startWalk() = 0;
  // One step of the walk at FPosition: true and FPosition past the frame, or
  // false and FPosition unchanged. Reads must not throw out of it.
  [[nodiscard]] virtual bool parseFrame() = 0;
  virtual EFileType streamType() const = 0;

  std::uint64_t FPosition = 0;
  std::uint64_t FFrameCount = 0;

 private:
  // Runs a tag parser at FPosition with this parser's flags; on success it
  // becomes the current tag and FPosition moves past it.
  [[nodiscard]] bool parseID3Tag();
  // The trailing tags from the start of the last frame (`lastStart`) to the
  // end of the frames (`end`); answers the result and sets the size.
  ParseResult parseTrailingTags(std::uint64_t lastStart, std::uint64_t end);
  // A "3DI" footer at `footer`: the tag is read from its header, and the
  // position ends 10 bytes after the footer.
  [[nodiscard]] bool parseFooterTag(std::uint64_t footer);

  std::unique_ptr<ID3Parser> FTagParser;
};

}  // namespace FileInf
