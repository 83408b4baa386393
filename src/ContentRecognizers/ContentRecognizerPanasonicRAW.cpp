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
  // A size of 0 adds nothing; the scan holds the size against the limits.
  if (analyzer.allOK() && (type == FileInf::ftRW2 || type == FileInf::ftLeicaPanasonicRAW))
    addRecognizedFile(type, analyzer.fileSize(), "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
