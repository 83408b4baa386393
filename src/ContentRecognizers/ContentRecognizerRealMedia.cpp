#include "ContentRecognizers/ContentRecognizerRealMedia.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Video/RMParser.h"

namespace ContentRecognition {

ContentRecognizerRealMedia::ContentRecognizerRealMedia(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrRealMedia]) {}

ContentRecognizer* ContentRecognizerRealMedia::create(Utils::DataView* view) { return new ContentRecognizerRealMedia(view); }

ErrorCodes::EResult ContentRecognizerRealMedia::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::RMParser>(
          *view(), FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize))
    addRecognizedFile(found->fileType, found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
