#include "ContentRecognizers/ContentRecognizerAIFF.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Audio/AIFFParser.h"

namespace ContentRecognition {

ContentRecognizerAIFF::ContentRecognizerAIFF(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrAIFF]) {}

ContentRecognizer* ContentRecognizerAIFF::create(Utils::DataView* view) { return new ContentRecognizerAIFF(view); }

ErrorCodes::EResult ContentRecognizerAIFF::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::AIFFParser>(
          *view(), FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize))
    addRecognizedFile(found->fileType, found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
