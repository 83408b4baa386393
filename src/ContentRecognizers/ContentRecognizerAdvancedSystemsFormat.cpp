#include "ContentRecognizers/ContentRecognizerAdvancedSystemsFormat.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Video/ASFParser.h"

namespace ContentRecognition {

ContentRecognizerAdvancedSystemsFormat::ContentRecognizerAdvancedSystemsFormat(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrAdvancedSystemsFormat]) {}

ContentRecognizer* ContentRecognizerAdvancedSystemsFormat::create(Utils::DataView* view) {
  return new ContentRecognizerAdvancedSystemsFormat(view);
}

ErrorCodes::EResult ContentRecognizerAdvancedSystemsFormat::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::ASFParser>(
          *view(), FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize))
    addRecognizedFile(found->fileType, found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
