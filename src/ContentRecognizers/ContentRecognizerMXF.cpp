#include "ContentRecognizers/ContentRecognizerMXF.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Video/MXFParser.h"

namespace ContentRecognition {

ContentRecognizerMXF::ContentRecognizerMXF(Utils::DataView* view) : ContentRecognizer(view, &contentTypeTable[ctrMXF]) {}

ContentRecognizer* ContentRecognizerMXF::create(Utils::DataView* view) { return new ContentRecognizerMXF(view); }

// The type is the content type's own, whatever the parser set.
ErrorCodes::EResult ContentRecognizerMXF::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::MXFParser>(*view(), FileInf::Parser::flagFileSize))
    addRecognizedFile(definition()->FileTypes[0], found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
