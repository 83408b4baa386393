#include "ContentRecognizers/ContentRecognizerMTS.h"

#include "BlockIO/DataAccessError.h"
#include "ContentAnalysis/ContentTypeTable.h"

namespace ContentRecognition {

namespace {

constexpr std::uint8_t kSync = 0x47;
constexpr std::uint32_t kHeadBytes = 512;
constexpr std::uint32_t kShortestPacket = 188;
constexpr std::uint32_t kPacketLengths = 20;  // 188 to 207 bytes
constexpr std::uint64_t kConfirmed = 200;
constexpr std::uint64_t kJump = 2048;

}  // namespace

ContentRecognizerMTS::ContentRecognizerMTS(Utils::DataView* view) : ContentRecognizer(view, &contentTypeTable[ctrMTS]) {}

ContentRecognizer* ContentRecognizerMTS::create(Utils::DataView* view) { return new ContentRecognizerMTS(view); }

ErrorCodes::EResult ContentRecognizerMTS::doAnalyze() {
  // The single 0x47 that made the candidate is common in any data: the second
  // sync byte is looked for in the first 512 bytes before anything else is read.
  const std::uint8_t* head = udatathrow(0, kHeadBytes);
  std::uint64_t sync = 0;
  if (head[0] != kSync) {
    if (head[4] != kSync) return ErrorCodes::resOK;
    sync = 4;
  }
  std::uint64_t packet = 0;
  for (std::uint32_t i = 0; i < kPacketLengths && packet == 0; ++i)
    if (head[sync + kShortestPacket + i] == kSync) packet = kShortestPacket + i;
  if (packet == 0) return ErrorCodes::resOK;

  // Unguarded: a stream cut before its 200th packet is not this type.
  for (std::uint64_t j = 0; j < kConfirmed; ++j)
    if (at<std::uint8_t>(sync + packet * j) != kSync) return ErrorCodes::resOK;

  // The end of the view ends the stream like a missing sync byte.
  const auto syncAt = [&](std::uint64_t n) {
    try {
      return at<std::uint8_t>(sync + packet * n) == kSync;
    } catch (const Utils::DataAccessError&) {
      return false;
    }
  };
  std::uint64_t n = 0;
  while (syncAt(n)) n += kJump;
  if (n >= kJump) n -= kJump;
  while (syncAt(n)) ++n;

  if (n > kConfirmed) addRecognizedFile(definition()->FileTypes[0], packet * n, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
