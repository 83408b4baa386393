#include "ContentRecognizers/ContentRecognizerPhaseOneRawTIF.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"

#include <cstring>

namespace ContentRecognition {

namespace {

// "IIII" or "MMMM", the tag whose three high-order bytes read "Raw", and the
// offset of the image directory, in the order byte 0 names.
struct PhaseOneHeader {
  std::uint8_t bytes[12];

  bool littleEndian() const { return bytes[0] == 'I'; }
  bool rawTag() const {
    return littleEndian() ? std::memcmp(bytes + 5, "waR", 3) == 0 : std::memcmp(bytes + 4, "Raw", 3) == 0;
  }
  std::uint32_t word(const std::uint8_t* at) const { return littleEndian() ? Utils::loadLE32(at) : Utils::loadBE32(at); }
};

// The directory's entry count and a word not looked at; 16-byte entries follow.
struct PhaseOneDirectoryHead {
  std::uint8_t bytes[8];
};

constexpr std::uint32_t kMaxEntries = 512;
constexpr std::uint64_t kPhaseOneEntrySize = 16;

}  // namespace

ContentRecognizerPhaseOneRawTIF::ContentRecognizerPhaseOneRawTIF(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrPhaseOneRawTIF]) {}

ContentRecognizer* ContentRecognizerPhaseOneRawTIF::create(Utils::DataView* view) {
  return new ContentRecognizerPhaseOneRawTIF(view);
}

ErrorCodes::EResult ContentRecognizerPhaseOneRawTIF::doAnalyze() {
  const PhaseOneHeader h = at<PhaseOneHeader>(0);
  if (!h.rawTag()) return ErrorCodes::resOK;
  const std::uint64_t directory = h.word(h.bytes + 8);
  const PhaseOneDirectoryHead d = at<PhaseOneDirectoryHead>(directory);
  const std::uint32_t entries = h.word(d.bytes);
  if (entries > kMaxEntries) return ErrorCodes::resOK;
  // 64 bits: a directory near 4 GiB gives a size above it, not a wrapped one.
  addRecognizedFile(definition()->FileTypes[0], directory + sizeof d.bytes + kPhaseOneEntrySize * entries, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
