#include "ContentRecognizers/ContentRecognizerOGG.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Audio/OGGParser.h"

namespace ContentRecognition {

ContentRecognizerOGG::ContentRecognizerOGG(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrOGG]) {}

ContentRecognizer* ContentRecognizerOGG::create(Utils::DataView* view) { return new ContentRecognizerOGG(view); }

ErrorCodes::EResult ContentRecognizerOGG::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::OGGParser>(*view(), FileInf::Parser::flagFileSize))
    addRecognizedFile(definition()->FileTypes[0], found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
