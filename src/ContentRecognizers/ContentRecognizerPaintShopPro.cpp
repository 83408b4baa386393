#include "ContentRecognizers/ContentRecognizerPaintShopPro.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Pictures/PSPParser.h"

namespace ContentRecognition {

ContentRecognizerPaintShopPro::ContentRecognizerPaintShopPro(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrPaintShopPro]) {}

ContentRecognizer* ContentRecognizerPaintShopPro::create(Utils::DataView* view) { return new ContentRecognizerPaintShopPro(view); }

ErrorCodes::EResult ContentRecognizerPaintShopPro::doAnalyze() {
  if (const auto found = measureWithParser<FileInf::PSPParser>(
          *view(), FileInf::Parser::flagMetaInfo | FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize))
    addRecognizedFile(found->fileType, found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
