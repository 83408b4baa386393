#include "ContentRecognizers/ContentRecognizerJFIFJPEG.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "FileInfo/Jpeg/JPEGParser.h"
#include "Foundation/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace ContentRecognition {

namespace {

// The start of the picture: SOI, the APP0 marker and the JFIF segment up to
// its thumbnail size, as stored.
struct JFIFHeader {
  std::uint8_t bytes[20];

  std::uint16_t segmentLength() const { return Utils::loadBE16(bytes + 4); }
  // "JFIF" and its terminating zero, or the "CJFX" extension (whatever follows).
  bool hasJFIFIdentifier() const {
    return std::memcmp(bytes + 6, "JFIF", 5) == 0 || std::memcmp(bytes + 6, "CJFX", 4) == 0;
  }
};

// The first bytes of the segment after APP0: marker, length, identifier.
struct JFIFSegmentHeader {
  std::uint8_t bytes[8];

  bool isExif() const { return std::memcmp(bytes + 4, "Exif", 4) == 0; }
};

}  // namespace

ContentRecognizerJFIFJPEG::ContentRecognizerJFIFJPEG(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrJFIFJPEG]) {}

ContentRecognizer* ContentRecognizerJFIFJPEG::create(Utils::DataView* view) {
  return new ContentRecognizerJFIFJPEG(view);
}

ErrorCodes::EResult ContentRecognizerJFIFJPEG::doAnalyze() {
  // Both records throw Utils::DataAccessError when the view ends first.
  const JFIFHeader header = at<JFIFHeader>(0);
  if (!header.hasJFIFIdentifier()) return ErrorCodes::resOK;
  // Behind SOI (2), the APP0 marker (2) and the segment its length counts.
  const std::uint64_t next = std::uint64_t{header.segmentLength()} + 4;
  if (at<JFIFSegmentHeader>(next).isExif()) return ErrorCodes::resOK;

  // The walk goes no further than the largest file the type accepts: a longer
  // picture would be refused anyway, and random data past it need not be read.
  const std::uint64_t end = std::min(view()->byteSize(), definition()->MaxAllowedSize);
  FileInf::JPEGParser parser(*view(), 0, end);
  if (failed(parser.parse(FileInf::Parser::flagFileSize))) return ErrorCodes::resOK;
  // A walk that passed no end-of-image marker has size 0, which adds nothing.
  addRecognizedFile(definition()->FileTypes[0], parser.fileSize(), "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
