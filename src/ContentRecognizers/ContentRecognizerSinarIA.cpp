#include "ContentRecognizers/ContentRecognizerSinarIA.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"

#include <algorithm>

namespace ContentRecognition {

namespace {

// "PWAD", the number of directory entries and the directory's offset;
// little-endian.
struct SinarIAHeader {
  std::uint8_t bytes[12];

  std::uint32_t entryCount() const { return Utils::loadLE32(bytes + 4); }
  std::uint32_t directoryOffset() const { return Utils::loadLE32(bytes + 8); }
};

// One stored block: its offset, its size and an 8-byte name; little-endian.
struct SinarIADirectoryEntry {
  std::uint8_t bytes[16];

  std::uint32_t blockOffset() const { return Utils::loadLE32(bytes); }
  std::uint32_t blockSize() const { return Utils::loadLE32(bytes + 4); }
};

constexpr std::uint32_t kSinarMaxEntries = 32;

}  // namespace

ContentRecognizerSinarIA::ContentRecognizerSinarIA(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrSinarIA]) {}

ContentRecognizer* ContentRecognizerSinarIA::create(Utils::DataView* view) {
  return new ContentRecognizerSinarIA(view);
}

ErrorCodes::EResult ContentRecognizerSinarIA::doAnalyze() {
  const SinarIAHeader header = at<SinarIAHeader>(0);
  const std::uint32_t count = header.entryCount();
  if (count == 0 || count > kSinarMaxEntries) return ErrorCodes::resOK;
  const std::uint64_t directory = header.directoryOffset();
  // Block ends in 64 bits: an end that wrapped in 32 would pass for a small
  // file. Every entry must be readable.
  std::uint64_t blocksEnd = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const SinarIADirectoryEntry entry = at<SinarIADirectoryEntry>(directory + sizeof(SinarIADirectoryEntry) * i);
    blocksEnd = std::max(blocksEnd, std::uint64_t{entry.blockOffset()} + entry.blockSize());
  }
  // A directory that describes no data is no picture.
  if (blocksEnd == 0) return ErrorCodes::resOK;
  // The directory belongs to the file too, also when it follows the last block.
  const std::uint64_t directoryEnd = directory + std::uint64_t{sizeof(SinarIADirectoryEntry)} * count;
  // The scan holds the size against the type's limits.
  addRecognizedFile(definition()->FileTypes[0], std::max(blocksEnd, directoryEnd), "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
