#include "ContentRecognizers/ContentRecognizerRealAudio.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Audio/RAParser.h"

namespace ContentRecognition {

ContentRecognizerRealAudio::ContentRecognizerRealAudio(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrRealAudio]) {}

ContentRecognizer* ContentRecognizerRealAudio::create(Utils::DataView* view) { return new ContentRecognizerRealAudio(view); }

ErrorCodes::EResult ContentRecognizerRealAudio::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::RAParser>(*view(), FileInf::Parser::flagFileSize))
    addRecognizedFile(definition()->FileTypes[0], found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
