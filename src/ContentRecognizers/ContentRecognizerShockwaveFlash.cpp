#include "ContentRecognizers/ContentRecognizerShockwaveFlash.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Video/SWFParser.h"

namespace ContentRecognition {

ContentRecognizerShockwaveFlash::ContentRecognizerShockwaveFlash(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrShockwaveFlash]) {}

ContentRecognizer* ContentRecognizerShockwaveFlash::create(Utils::DataView* view) {
  return new ContentRecognizerShockwaveFlash(view);
}

ErrorCodes::EResult ContentRecognizerShockwaveFlash::doAnalyze() {
  // The parser sets no type: the definition's only one.
  if (const auto found = measureWithParser<FileInf::SWFParser>(*view(), FileInf::Parser::flagFileSize,
                                                               ParserAcceptance::parsedOnly))
    addRecognizedFile(definition()->FileTypes[0], found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
