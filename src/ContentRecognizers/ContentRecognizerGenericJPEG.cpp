#include "ContentRecognizers/ContentRecognizerGenericJPEG.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "FileInfo/Jpeg/JPEGParser.h"
#include "Foundation/ByteOrder.h"

namespace ContentRecognition {

namespace {

bool isApplicationMarker(std::uint8_t code) { return code >= 0xE0 && code <= 0xEF; }

// SOI, the first marker and its segment's first bytes, as stored. The 14
// bytes behind the length are not examined but must exist.
struct JPEGFileHeader {
  std::uint8_t bytes[20];

  std::uint8_t firstMarker() const { return bytes[3]; }
  std::uint16_t firstSegmentLength() const { return Utils::loadBE16(bytes + 4); }
  bool opensLikeJPEG() const { return firstMarker() == 0xC4 || isApplicationMarker(firstMarker()); }
};

// Marker and length of one segment.
struct JPEGSegmentHeader {
  std::uint8_t bytes[4];

  bool isApplication() const { return bytes[0] == 0xFF && isApplicationMarker(bytes[1]); }
  std::uint16_t length() const { return Utils::loadBE16(bytes + 2); }
};

// The definition's search pattern FF D9.
constexpr std::uint8_t kGenericEndOfImage = 0;

}  // namespace

ContentRecognizerGenericJPEG::ContentRecognizerGenericJPEG(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrGenericJPEG]) {}

ContentRecognizer* ContentRecognizerGenericJPEG::create(Utils::DataView* view) {
  return new ContentRecognizerGenericJPEG(view);
}

ErrorCodes::EResult ContentRecognizerGenericJPEG::doAnalyze() {
  const JPEGFileHeader header = at<JPEGFileHeader>(0);
  if (!header.opensLikeJPEG()) return ErrorCodes::resOK;

  // Behind SOI (2), the first marker (2) and the segment its length counts.
  // Every step advances by at least 2 bytes; a segment header the data cannot
  // hold ends the analysis by exception. A walk that reaches the largest size
  // could only end in a file the scan refuses, so it stops there.
  const std::uint64_t limit = definition()->MaxAllowedSize;
  std::uint64_t pos = std::uint64_t{header.firstSegmentLength()} + 4;
  for (;;) {
    if (pos >= limit) return ErrorCodes::resOK;
    const JPEGSegmentHeader segment = at<JPEGSegmentHeader>(pos);
    if (!segment.isApplication()) break;
    pos += std::uint64_t{segment.length()} + 2;
  }
  // Only the code is tested: the byte before it need not be FF.
  if (!FileInf::JPEGParser::isValidMarker(at<std::uint8_t>(pos + 1))) return ErrorCodes::resOK;

  // Searching from the walk's end skips the end marker of a thumbnail inside
  // the application segments.
  const std::uint64_t hit = findSearchPattern(kGenericEndOfImage, pos, limit);
  if (hit == notFound) return ErrorCodes::resOK;
  addRecognizedFile(definition()->FileTypes[0], hit + 2, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
