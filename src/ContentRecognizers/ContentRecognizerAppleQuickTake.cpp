#include "ContentRecognizers/ContentRecognizerAppleQuickTake.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Pictures/QTKParser.h"

namespace ContentRecognition {

ContentRecognizerAppleQuickTake::ContentRecognizerAppleQuickTake(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrAppleQuickTake]) {}

ContentRecognizer* ContentRecognizerAppleQuickTake::create(Utils::DataView* view) { return new ContentRecognizerAppleQuickTake(view); }

ErrorCodes::EResult ContentRecognizerAppleQuickTake::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::QTKParser>(*view(), FileInf::Parser::flagFileSize))
    addRecognizedFile(definition()->FileTypes[0], found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
