#include "ContentRecognizers/ContentRecognizerRedcode.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Video/R3DParser.h"

namespace ContentRecognition {

ContentRecognizerRedcode::ContentRecognizerRedcode(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrRedcode]) {}

ContentRecognizer* ContentRecognizerRedcode::create(Utils::DataView* view) { return new ContentRecognizerRedcode(view); }

ErrorCodes::EResult ContentRecognizerRedcode::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::R3DParser>(
          *view(), FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize))
    addRecognizedFile(found->fileType, found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
