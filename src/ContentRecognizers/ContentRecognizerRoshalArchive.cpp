#include "ContentRecognizers/ContentRecognizerRoshalArchive.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Archives/RARParser.h"

namespace ContentRecognition {

ContentRecognizerRoshalArchive::ContentRecognizerRoshalArchive(Utils::DataView* view) : ContentRecognizer(view, &contentTypeTable[ctrRoshalArchive]) {}

ContentRecognizer* ContentRecognizerRoshalArchive::create(Utils::DataView* view) { return new ContentRecognizerRoshalArchive(view); }

// The type is the content type's own, whatever the parser set.
ErrorCodes::EResult ContentRecognizerRoshalArchive::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::RARParser>(*view(), FileInf::Parser::flagFileSize))
    addRecognizedFile(definition()->FileTypes[0], found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
