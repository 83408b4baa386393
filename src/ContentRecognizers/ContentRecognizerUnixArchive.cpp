#include "ContentRecognizers/ContentRecognizerUnixArchive.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Archives/UnixArchiveParser.h"

namespace ContentRecognition {

ContentRecognizerUnixArchive::ContentRecognizerUnixArchive(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrUnixArchive]) {}

ContentRecognizer* ContentRecognizerUnixArchive::create(Utils::DataView* view) {
  return new ContentRecognizerUnixArchive(view);
}

ErrorCodes::EResult ContentRecognizerUnixArchive::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::UnixArchiveParser>(
          *view(), FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize))
    addRecognizedFile(found->fileType, found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
