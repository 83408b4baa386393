#include "ContentRecognizers/ContentRecognizerWindowsMetaFile.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Pictures/WMFParser.h"

namespace ContentRecognition {

ContentRecognizerWindowsMetaFile::ContentRecognizerWindowsMetaFile(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrWindowsMetaFile]) {}

ContentRecognizer* ContentRecognizerWindowsMetaFile::create(Utils::DataView* view) { return new ContentRecognizerWindowsMetaFile(view); }

ErrorCodes::EResult ContentRecognizerWindowsMetaFile::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::WMFParser>(*view(), FileInf::Parser::flagFileSize))
    addRecognizedFile(definition()->FileTypes[0], found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
