#include "ContentRecognizers/ContentRecognizerCanonCRW.h"

#include "BlockIO/DataAccessError.h"
#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ContentRecognition {

namespace {

constexpr std::uint64_t kHeaderLengthOffset = 2;
constexpr std::uint64_t kMakerSearchBegin = 26;
constexpr std::uint8_t kMakerPattern = 0;  // "Canon"
// A camera's file keeps its raw data before the maker's name: a name this
// early belongs to something else.
constexpr std::uint64_t kMinMakerOffset = 1024;
constexpr std::uint64_t kWindow = 0x6000;
// Directory entries are a 16-bit tag and 8 bytes of location or value.
constexpr std::uint64_t kEntrySize = 10;
// Tags of the records that hold the raw data and its properties; a root
// directory has at least two of them.
constexpr std::uint16_t kRawDataTags[] = {0x2005, 0x2007, 0x2008, 0x300A};
constexpr int kMinRawDataEntries = 2;
// Window positions tested per read of their bytes.
constexpr std::uint64_t kRun = 4096;

}  // namespace

ContentRecognizerCanonCRW::ContentRecognizerCanonCRW(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrCanonCRW]) {}

ContentRecognizer* ContentRecognizerCanonCRW::create(Utils::DataView* view) {
  return new ContentRecognizerCanonCRW(view);
}

std::uint16_t ContentRecognizerCanonCRW::value16(const std::uint8_t* bytes) const {
  return FBigEndian ? Utils::loadBE16(bytes) : Utils::loadLE16(bytes);
}

std::uint32_t ContentRecognizerCanonCRW::value32(const std::uint8_t* bytes) const {
  return FBigEndian ? Utils::loadBE32(bytes) : Utils::loadLE32(bytes);
}

bool ContentRecognizerCanonCRW::isRootHeapTrailer(std::uint64_t position, std::uint32_t directoryOffset) {
  // The directory lies inside the heap, below the trailer; everything read
  // here lies below `position`, whose bytes the caller has read.
  if (position < FHeaderLength || directoryOffset > position - FHeaderLength) return false;
  const std::uint64_t directory = std::uint64_t{FHeaderLength} + directoryOffset;
  if (position - directory < 2) return false;
  const std::uint64_t count = value16(at<std::uint8_t>(directory, 2));
  if (directory + 2 + kEntrySize * count != position) return false;
  int rawDataEntries = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint16_t tag = value16(at<std::uint8_t>(directory + 2 + kEntrySize * i, 2));
    if (std::find(std::begin(kRawDataTags), std::end(kRawDataTags), tag) != std::end(kRawDataTags)) ++rawDataEntries;
  }
  return rawDataEntries >= kMinRawDataEntries;
}

std::uint64_t ContentRecognizerCanonCRW::findRootHeapTrailer(std::uint64_t from) {
  // The window's bytes are copied in runs: most positions fail on the offset
  // alone, and the directory reads in between may reuse the view's buffers.
  std::array<std::uint8_t, kRun + 3> bytes;
  for (std::uint64_t runStart = from; runStart < from + kWindow; runStart += kRun) {
    const std::uint64_t runEnd = std::min(from + kWindow, runStart + kRun);
    bool copied = true;
    try {
      std::memcpy(bytes.data(), udatathrow(runStart, static_cast<std::uint32_t>(runEnd - runStart + 3)),
                  runEnd - runStart + 3);
    } catch (const Utils::DataAccessError&) {
      copied = false;  // the data ends in this run: position by position up to there
    }
    for (std::uint64_t position = runStart; position < runEnd; ++position) {
      const std::uint8_t* offset = copied ? bytes.data() + (position - runStart) : at<std::uint8_t>(position, 4);
      if (isRootHeapTrailer(position, value32(offset))) return position;
    }
  }
  return notFound;
}

ErrorCodes::EResult ContentRecognizerCanonCRW::doAnalyze() {
  FBigEndian = at<char>(0) == 'M';
  FHeaderLength = value32(at<std::uint8_t>(kHeaderLengthOffset, 4));

  const std::uint64_t maker = findSearchPattern(kMakerPattern, kMakerSearchBegin, definition()->MaxAllowedSize);
  // Only the first occurrence counts.
  if (maker == notFound || maker < kMinMakerOffset) return ErrorCodes::resOK;
  // A file cut short before its first trailer is no file: the read that
  // fails leaves by exception.
  const std::uint64_t first = findRootHeapTrailer(maker);
  if (first == notFound) return ErrorCodes::resOK;
  std::uint64_t end = first + 4;
  // A second trailer close behind the first ends the file instead; data that
  // ends before one is found leaves the first one standing.
  try {
    const std::uint64_t second = findRootHeapTrailer(end);
    if (second != notFound) end = second + 4;
  } catch (const Utils::DataAccessError&) {
  }
  addRecognizedFile(definition()->FileTypes[0], end, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
