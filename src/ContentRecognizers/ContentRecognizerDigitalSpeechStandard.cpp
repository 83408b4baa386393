#include "ContentRecognizers/ContentRecognizerDigitalSpeechStandard.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Audio/DSSParser.h"

namespace ContentRecognition {

ContentRecognizerDigitalSpeechStandard::ContentRecognizerDigitalSpeechStandard(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrDigitalSpeechStandard]) {}

ContentRecognizer* ContentRecognizerDigitalSpeechStandard::create(Utils::DataView* view) { return new ContentRecognizerDigitalSpeechStandard(view); }

ErrorCodes::EResult ContentRecognizerDigitalSpeechStandard::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::DSSParser>(
          *view(), FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize))
    addRecognizedFile(found->fileType, found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
