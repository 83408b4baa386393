#include "ContentRecognizers/ContentRecognizerArchiverTellmar.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Archives/ARJParser.h"

namespace ContentRecognition {

ContentRecognizerArchiverTellmar::ContentRecognizerArchiverTellmar(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrArchiverTellmar]) {}

ContentRecognizer* ContentRecognizerArchiverTellmar::create(Utils::DataView* view) {
  return new ContentRecognizerArchiverTellmar(view);
}

ErrorCodes::EResult ContentRecognizerArchiverTellmar::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::ARJParser>(*view(), FileInf::Parser::flagFileSize))
    addRecognizedFile(definition()->FileTypes[0], found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
