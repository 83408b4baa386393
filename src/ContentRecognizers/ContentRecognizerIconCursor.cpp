#include "ContentRecognizers/ContentRecognizerIconCursor.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Pictures/ICOParser.h"

namespace ContentRecognition {

ContentRecognizerIconCursor::ContentRecognizerIconCursor(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrIconCursor]) {}

ContentRecognizer* ContentRecognizerIconCursor::create(Utils::DataView* view) { return new ContentRecognizerIconCursor(view); }

ErrorCodes::EResult ContentRecognizerIconCursor::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::ICOParser>(
          *view(), FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize))
    addRecognizedFile(found->fileType, found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
