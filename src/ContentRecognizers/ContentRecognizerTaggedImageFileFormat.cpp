#include "ContentRecognizers/ContentRecognizerTaggedImageFileFormat.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "FileInfo/Tiff/TiffAnalyzer.h"
#include "FileInfo/Tiff/TiffParser.h"

namespace ContentRecognition {

ContentRecognizerTaggedImageFileFormat::ContentRecognizerTaggedImageFileFormat(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrTaggedImageFileFormat]) {}

ContentRecognizer* ContentRecognizerTaggedImageFileFormat::create(Utils::DataView* view) {
  return new ContentRecognizerTaggedImageFileFormat(view);
}

ErrorCodes::EResult ContentRecognizerTaggedImageFileFormat::doAnalyze() {
  // TIFF offsets count from the header, which is the candidate's first byte.
  FileInf::TiffParser parser(*view(), 0);
  if (failed(parser.parse())) return ErrorCodes::resOK;
  const FileInf::TiffAnalyzer analyzer(parser, true);
  // A size of 0 adds nothing; the scan holds the size against the limits.
  if (analyzer.allOK()) addRecognizedFile(analyzer.fileType(), analyzer.fileSize(), "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
