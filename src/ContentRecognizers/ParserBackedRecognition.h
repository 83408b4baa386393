#pragma once

#include "BlockIO/DataView.h"
#include "FileInfo/FileTypes.h"
#include "FileInfo/Parser.h"

#include <cstdint>
#include <optional>

namespace ContentRecognition {

// Which parse results count as a file: any success (Parsed, or Partial for a
// structure measured only in part), or Parsed alone.
enum class ParserAcceptance { anySuccess, parsedOnly };

// What a parser measured at a candidate.
struct ParsedCandidate {
  FileInf::EFileType fileType;  // the parser's; ftNotSet when it sets none
  std::uint64_t size;
};

// The recognition that many content types share: their format's parser, built
// over the candidate's view from offset 0 to `endLimit` (the view's end by
// default), run once with `flags`; its type and size when the result passes
// `acceptance`. A parser that searches for its end marker is given the
// type's maximum size as `endLimit`, so that a candidate without one does not
// search the rest of the device. The parser turns every failed read into a
// failed result, so nothing is thrown; the caller adds the file (a size of 0
// adds none).
template <typename FormatParser>
std::optional<ParsedCandidate> measureWithParser(Utils::DataView& view, std::uint32_t flags,
                                                 ParserAcceptance acceptance = ParserAcceptance::anySuccess,
                                                 std::uint64_t endLimit = ~std::uint64_t{0}) {
  FormatParser parser(view, 0, endLimit);
  const FileInf::ParseResult result = parser.parse(flags);
  const bool accepted = acceptance == ParserAcceptance::parsedOnly ? result == FileInf::ParseResult::Parsed
                                                                     : FileInf::succeeded(result);
  if (!accepted) return std::nullopt;
  return ParsedCandidate{parser.fileType(), parser.fileSize()};
}

}  // namespace ContentRecognition
