#include "ContentRecognizers/ContentRecognizerMPEG3.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Audio/MP3FrameHeader.h"
#include "FileInfo/Audio/MP3Parser.h"

#include <cstring>

namespace ContentRecognition {

ContentRecognizerMPEG3::ContentRecognizerMPEG3(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrMPEG3]) {}

ContentRecognizer* ContentRecognizerMPEG3::create(Utils::DataView* view) { return new ContentRecognizerMPEG3(view); }

bool ContentRecognizerMPEG3::mayBegin(const std::uint8_t* head) {
  return std::memcmp(head, "ID3", 3) == 0 || FileInf::MP3Parser::isFrameHeader(head);
}

bool ContentRecognizerMPEG3::refusesConstantRun(std::uint8_t value) {
  static_assert(FileInf::MP3FrameHeader::size <= maxSignatureLength, "the promise covers the head only");
  std::uint8_t head[FileInf::MP3FrameHeader::size];
  std::memset(head, value, sizeof head);
  return !mayBegin(head);
}

ErrorCodes::EResult ContentRecognizerMPEG3::doAnalyze() {
  // The cheap test first, without exceptions: most candidates are stray 0xFF
  // bytes. It alone refuses (refusesConstantRun relies on that).
  const std::uint8_t* head = view()->data(0, FileInf::MP3FrameHeader::size);
  if (head == nullptr || !mayBegin(head)) return ErrorCodes::resOK;

  if (const auto found = measureWithParser<FileInf::MP3Parser>(*view(), FileInf::Parser::flagFileSize))
    addRecognizedFile(definition()->FileTypes[0], found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
