#include "ContentRecognizers/ContentRecognizerOLEStream.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Documents/OLEStreamParser.h"

namespace ContentRecognition {

ContentRecognizerOLEStream::ContentRecognizerOLEStream(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrOLEStream]) {}

ContentRecognizer* ContentRecognizerOLEStream::create(Utils::DataView* view) { return new ContentRecognizerOLEStream(view); }

ErrorCodes::EResult ContentRecognizerOLEStream::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::OLEStreamParser>(
          *view(), FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize, ParserAcceptance::anySuccess,
          definition()->MaxAllowedSize))
    addRecognizedFile(found->fileType, found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
