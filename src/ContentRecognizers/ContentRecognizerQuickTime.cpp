#include "ContentRecognizers/ContentRecognizerQuickTime.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "FileInfo/QuickTime/QTParserNew.h"

namespace ContentRecognition {

ContentRecognizerQuickTime::ContentRecognizerQuickTime(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrQuickTime]) {}

ContentRecognizer* ContentRecognizerQuickTime::create(Utils::DataView* view) { return new ContentRecognizerQuickTime(view); }

ErrorCodes::EResult ContentRecognizerQuickTime::doAnalyze() {
  FileInf::QTParserNew parser(*view(), 0, ~std::uint64_t{0});
  parser.enableVerboseDebug(true);
  for (auto layout : {FileInf::qtlContiguous, FileInf::qtlContiguousZeroSizeMdat, FileInf::qtlDetachedMdatFront,
                      FileInf::qtlDetachedMdatBack})
    parser.setLayoutEnabled(layout, true);
  // A failed read inside the parse is one of its failures: no file.
  if (FileInf::failed(parser.parse(FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize)))
    return ErrorCodes::resOK;
  addRecognizedFile(parser.fileType(), parser.extentList(), "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
