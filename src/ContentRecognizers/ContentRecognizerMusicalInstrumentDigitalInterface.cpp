#include "ContentRecognizers/ContentRecognizerMusicalInstrumentDigitalInterface.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"

#include <cstring>

namespace ContentRecognition {

namespace {

// Chunk type and the big-endian length of its data, as stored.
struct MIDIChunkHeader {
  std::uint8_t bytes[8];

  bool isTrack() const { return std::memcmp(bytes, "MTrk", 4) == 0; }
  std::uint32_t length() const { return Utils::loadBE32(bytes + 4); }
};

// The header chunk always counts as 14 bytes, whatever its length field says.
constexpr std::uint64_t kFirstTrack = 14;

}  // namespace

ContentRecognizerMusicalInstrumentDigitalInterface::ContentRecognizerMusicalInstrumentDigitalInterface(
    Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrMusicalInstrumentDigitalInterface]) {}

ContentRecognizer* ContentRecognizerMusicalInstrumentDigitalInterface::create(Utils::DataView* view) {
  return new ContentRecognizerMusicalInstrumentDigitalInterface(view);
}

ErrorCodes::EResult ContentRecognizerMusicalInstrumentDigitalInterface::doAnalyze() {
  const std::uint16_t tracks = Utils::msbtoh(at<std::uint16_t>(10));
  // At most 65535 steps of at least 8 bytes each: no bound of its own needed.
  std::uint64_t offset = kFirstTrack;
  for (std::uint32_t taken = 0; taken < tracks; ++taken) {
    const MIDIChunkHeader chunk = at<MIDIChunkHeader>(offset);
    if (!chunk.isTrack()) break;
    offset += 8 + std::uint64_t{chunk.length()};
  }
  // A last track reaching past the device's end is cut there by the scan.
  addRecognizedFile(definition()->FileTypes[0], offset, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
