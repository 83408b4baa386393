#include "ContentRecognizers/ContentRecognizerDolbyDigital.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Audio/AC3Parser.h"

namespace ContentRecognition {

ContentRecognizerDolbyDigital::ContentRecognizerDolbyDigital(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrDolbyDigital]) {}

ContentRecognizer* ContentRecognizerDolbyDigital::create(Utils::DataView* view) { return new ContentRecognizerDolbyDigital(view); }

ErrorCodes::EResult ContentRecognizerDolbyDigital::doAnalyze() {
  // The cheap test first, without exceptions: 0B 77 turns up in any data.
  constexpr std::uint32_t headerBytes = 6;
  const std::uint8_t* first = view()->data(0, headerBytes);
  if (first == nullptr) return ErrorCodes::resOK;
  const std::uint32_t length = FileInf::AC3Parser::frameLength(first);
  if (length == 0) return ErrorCodes::resOK;
  const std::uint8_t* second = view()->data(length, headerBytes);
  if (second == nullptr || FileInf::AC3Parser::frameLength(second) == 0) return ErrorCodes::resOK;

  if (const auto found = measureWithParser<FileInf::AC3Parser>(*view(), FileInf::Parser::flagFileSize))
    addRecognizedFile(definition()->FileTypes[0], found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
