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

ErrorCodes::EResult ContentRecognizerMPEG3::doAnalyze() {
  // The cheap test first, without exceptions: most candidates are stray 0xFF bytes.
  const std::uint8_t* head = view()->data(0, FileInf::MP3FrameHeader::size);
  if (head == nullptr) return ErrorCodes::resOK;
  if (std::memcmp(head, "ID3", 3) != 0 && !FileInf::MP3Parser::isFrameHeader(head)) return ErrorCodes::resOK;

  if (const auto found = measureWithParser<FileInf::MP3Parser>(*view(), FileInf::Parser::flagFileSize))
    addRecognizedFile(definition()->FileTypes[0], found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
