#include "ContentRecognizers/ContentRecognizerOlympusORF.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "FileInfo/ParseResult.h"
#include "FileInfo/Tiff/TiffAnalyzer.h"
#include "FileInfo/Tiff/TiffParser.h"

#include <cstring>

namespace ContentRecognition {

namespace {

// The headers the TIFF parser reads as Olympus's: for these, and only these,
// the analyzer answers ORF.
bool isOlympusHeader(const std::uint8_t* first4) {
  return std::memcmp(first4, "IIRO", 4) == 0 || std::memcmp(first4, "IIRS", 4) == 0 ||
         std::memcmp(first4, "MMOR", 4) == 0;
}

}  // namespace

ContentRecognizerOlympusORF::ContentRecognizerOlympusORF(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrOlympusORF]) {}

ContentRecognizer* ContentRecognizerOlympusORF::create(Utils::DataView* view) {
  return new ContentRecognizerOlympusORF(view);
}

ErrorCodes::EResult ContentRecognizerOlympusORF::doAnalyze() {
  // The type's "MM" signature sends every big-endian TIFF and one random
  // sector start in 65536 here. Anything the analyzer would not call ORF is
  // turned down from its first four bytes, before a parser is built.
  if (!isOlympusHeader(at<std::uint8_t>(0, 4))) return ErrorCodes::resOK;
  // TIFF offsets count from the header, which is the candidate's first byte.
  FileInf::TiffParser parser(*view(), 0);
  if (failed(parser.parse())) return ErrorCodes::resOK;
  const FileInf::TiffAnalyzer analyzer(parser, true);
  // A size of 0 adds nothing; the scan holds the size against the limits.
  if (analyzer.allOK() && analyzer.fileType() == FileInf::ftORF)
    addRecognizedFile(analyzer.fileType(), analyzer.fileSize(), "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
