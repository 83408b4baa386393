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

bool ContentRecognizerAdvancedAudioCoding::mayBegin(const std::uint8_t* head) {
  return std::memcmp(head, "ID3", 3) == 0 || FileInf::AACParser::isFrameHeader(head);
}

bool ContentRecognizerAdvancedAudioCoding::refusesConstantRun(std::uint8_t value) {
  static_assert(FileInf::AACFrameHeader::size <= maxSignatureLength, "the promise covers the head only");
  std::uint8_t head[FileInf::AACFrameHeader::size];
  std::memset(head, value, sizeof head);
  return !mayBegin(head);
}

ErrorCodes::EResult ContentRecognizerAdvancedAudioCoding::doAnalyze() {
  // The cheap test first, without exceptions: most candidates are stray 0xFF
  // bytes. It alone refuses (refusesConstantRun relies on that).
  const std::uint8_t* head = view()->data(0, FileInf::AACFrameHeader::size);
  if (head == nullptr || !mayBegin(head)) return ErrorCodes::resOK;

  if (const auto found = measureWithParser<FileInf::AACParser>(*view(), FileInf::Parser::flagFileSize))
    addRecognizedFile(definition()->FileTypes[0], found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
