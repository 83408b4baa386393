#include "ContentRecognizers/ContentRecognizerMagicLantern.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Video/MLVParser.h"

namespace ContentRecognition {

ContentRecognizerMagicLantern::ContentRecognizerMagicLantern(Utils::DataView* view) : ContentRecognizer(view, &contentTypeTable[ctrMagicLantern]) {}

ContentRecognizer* ContentRecognizerMagicLantern::create(Utils::DataView* view) { return new ContentRecognizerMagicLantern(view); }

// The type is the content type's own, whatever the parser set.
ErrorCodes::EResult ContentRecognizerMagicLantern::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::MLVParser>(*view(), FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize))
    addRecognizedFile(definition()->FileTypes[0], found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
