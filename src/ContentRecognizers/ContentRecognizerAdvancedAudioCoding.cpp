#include "ContentRecognizers/ContentRecognizerAdvancedAudioCoding.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Audio/AACFrameHeader.h"
#include "FileInfo/Audio/AACParser.h"

#include <cstring>

namespace ContentRecognition {

ContentRecognizerAdvancedAudioCoding::ContentRecognizerAdvancedAudioCoding(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrAdvancedAudioCoding]) {}

ContentRecognizer* ContentRecognizerAdvancedAudioCoding::create(Utils::DataView* view) {
  return new ContentRecognizerAdvancedAudioCoding(view);
}

ErrorCodes::EResult ContentRecognizerAdvancedAudioCoding::doAnalyze() {
  // The cheap test first, without exceptions: most candidates are stray 0xFF bytes.
  const std::uint8_t* head = view()->data(0, FileInf::AACFrameHeader::size);
  if (head == nullptr) return ErrorCodes::resOK;
  if (std::memcmp(head, "ID3", 3) != 0 && !FileInf::AACParser::isFrameHeader(head)) return ErrorCodes::resOK;

  if (const auto found = measureWithParser<FileInf::AACParser>(*view(), FileInf::Parser::flagFileSize))
    addRecognizedFile(definition()->FileTypes[0], found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
