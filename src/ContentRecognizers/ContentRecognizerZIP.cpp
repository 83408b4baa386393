#include "ContentRecognizers/ContentRecognizerZIP.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Archives/ZIPParser.h"

namespace ContentRecognition {

ContentRecognizerZIP::ContentRecognizerZIP(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrZIP]) {}

ContentRecognizer* ContentRecognizerZIP::create(Utils::DataView* view) { return new ContentRecognizerZIP(view); }

ErrorCodes::EResult ContentRecognizerZIP::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::ZIPParser>(*view(), FileInf::Parser::flagFileSize))
    addRecognizedFile(definition()->FileTypes[0], found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
