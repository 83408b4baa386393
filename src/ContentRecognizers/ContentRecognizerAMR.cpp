#include "ContentRecognizers/ContentRecognizerAMR.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Audio/AMRParser.h"

namespace ContentRecognition {

ContentRecognizerAMR::ContentRecognizerAMR(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrAMR]) {}

ContentRecognizer* ContentRecognizerAMR::create(Utils::DataView* view) { return new ContentRecognizerAMR(view); }

ErrorCodes::EResult ContentRecognizerAMR::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::AMRParser>(*view(), FileInf::Parser::flagFileSize))
    addRecognizedFile(definition()->FileTypes[0], found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
