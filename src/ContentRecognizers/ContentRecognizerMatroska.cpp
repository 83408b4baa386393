#include "ContentRecognizers/ContentRecognizerMatroska.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "FileInfo/Video/MatroskaParser.h"

namespace ContentRecognition {

ContentRecognizerMatroska::ContentRecognizerMatroska(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrMatroska]) {}

ContentRecognizer* ContentRecognizerMatroska::create(Utils::DataView* view) {
  return new ContentRecognizerMatroska(view);
}

ErrorCodes::EResult ContentRecognizerMatroska::doAnalyze() {
  FileInf::MatroskaParser parser(*view(), 0, ~std::uint64_t{0});
  if (FileInf::failed(parser.parse(FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize)))
    return ErrorCodes::resOK;
  const std::uint64_t size = parser.fileSize();
  const std::uint64_t verified = parser.verifiedSize();
  addClaimedFile(parser.fileType(), size, verified >= size ? ContentRecognizer::verifiedAll : verified, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
