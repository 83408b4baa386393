#include "ContentRecognizers/ContentRecognizerFLV.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Video/FLVParser.h"

namespace ContentRecognition {

ContentRecognizerFLV::ContentRecognizerFLV(Utils::DataView* view) : ContentRecognizer(view, &contentTypeTable[ctrFLV]) {}

ContentRecognizer* ContentRecognizerFLV::create(Utils::DataView* view) { return new ContentRecognizerFLV(view); }

ErrorCodes::EResult ContentRecognizerFLV::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::FLVParser>(
          *view(), FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize))
    addRecognizedFile(found->fileType, found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
