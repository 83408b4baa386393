#include "ContentRecognizers/ContentRecognizerAutocadDrawing.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Documents/DWGParser.h"

namespace ContentRecognition {

ContentRecognizerAutocadDrawing::ContentRecognizerAutocadDrawing(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrAutocadDrawing]) {}

ContentRecognizer* ContentRecognizerAutocadDrawing::create(Utils::DataView* view) {
  return new ContentRecognizerAutocadDrawing(view);
}

ErrorCodes::EResult ContentRecognizerAutocadDrawing::doAnalyze() {
  // The second file header's end is searched for: not past the longest
  // drawing the scan keeps, whatever the device holds behind it.
  if (const auto found = measureWithParser<FileInf::DWGParser>(*view(), FileInf::Parser::flagFileSize,
                                                               ParserAcceptance::parsedOnly,
                                                               definition()->MaxAllowedSize))
    addRecognizedFile(definition()->FileTypes[0], found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
