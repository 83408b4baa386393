#include "ContentRecognizers/ContentRecognizerPanasonicRAW.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "FileInfo/ParseResult.h"
#include "FileInfo/Tiff/TiffAnalyzer.h"
#include "FileInfo/Tiff/TiffParser.h"

namespace ContentRecognition {

ContentRecognizerPanasonicRAW::ContentRecognizerPanasonicRAW(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrPanasonicRAW]) {}

ContentRecognizer* ContentRecognizerPanasonicRAW::create(Utils::DataView* view) {
  return new ContentRecognizerPanasonicRAW(view);
}

ErrorCodes::EResult ContentRecognizerPanasonicRAW::doAnalyze() {
  // TIFF offsets count from the header, which is the candidate's first byte.
  FileInf::TiffParser parser(*view(), 0);
  if (failed(parser.parse())) return ErrorCodes::resOK;
  const FileInf::TiffAnalyzer analyzer(parser, true);
  const FileInf::EFileType type = analyzer.fileType();
  if (!analyzer.allOK() || (type != FileInf::ftRW2 && type != FileInf::ftLeicaPanasonicRAW)) return ErrorCodes::resOK;
  // A size of 0 adds nothing; the scan holds the size against the limits.
  // The raw data's length comes from the picture's dimensions: the file is
  // only claimed from where it begins.
  const std::uint64_t size = analyzer.fileSize();
  const std::uint64_t rawData = analyzer.dimensionSizedFrom();
  if (rawData != 0 && rawData < size)
    addClaimedFile(type, size, rawData, "");
  else
    addRecognizedFile(type, size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
