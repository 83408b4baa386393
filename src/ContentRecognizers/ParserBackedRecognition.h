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
// over the candidate's view from offset 0 to the view's end, run once with
// `flags`; its type and size when the result passes `acceptance`. The parser
// turns every failed read into a failed result, so nothing is thrown; the
// caller adds the file (a size of 0 adds none).
template <typename FormatParser>
std::optional<ParsedCandidate> measureWithParser(Utils::DataView& view, std::uint32_t flags,
                                                 ParserAcceptance acceptance = ParserAcceptance::anySuccess) {
  FormatParser parser(view, 0, ~std::uint64_t{0});
  const FileInf::ParseResult result = parser.parse(flags);
  const bool accepted = acceptance == ParserAcceptance::parsedOnly ? result == FileInf::ParseResult::Parsed
                                                                     : FileInf::succeeded(result);
  if (!accepted) return std::nullopt;
  return ParsedCandidate{parser.fileType(), parser.fileSize()};
}

}  // namespace ContentRecognition
