#include "VXApp/ItemSpillFile.h"

#include <algorithm>
#include <cerrno>

#include "Foundation/File.h"
#include "Foundation/Log.h"
#include "Foundation/PendingRemovals.h"

namespace VXApp {

namespace {

// A varint of a 64-bit length takes at most this many bytes.
constexpr std::uint32_t maxLengthBytes = 10;
// A packed block is small; a larger length read back is damage, not a block.
constexpr std::uint64_t maxBlockBytes = 1u << 20;

}  // namespace

ItemSpillFile::ItemSpillFile(std::unique_ptr<Files::File> file) : FFile(std::move(file)) {}

ItemSpillFile::~ItemSpillFile() {
  if (FFile == nullptr) return;
  if (FFile->isOpen() && !FFile->close()) LOGG_DEBUG << "Closing " << FFile->name() << " failed";
  Files::removeOrRetryAtExit(FFile->name());
}

const std::string& ItemSpillFile::path() const {
  static const std::string none;
  return FFile != nullptr ? FFile->name() : none;
}

std::optional<std::uint64_t> ItemSpillFile::append(std::span<const std::uint8_t> block) {
  if (FFile == nullptr || !FFile->isOpen() || block.empty() || block.size() > maxBlockBytes) {
    FLastError = EINVAL;
    return std::nullopt;
  }
  const std::uint64_t offset = FEnd;
  const auto length = static_cast<std::uint32_t>(block.size());
  if (!FFile->seekTo(offset) || FFile->write(block.data(), length) != length || !FFile->flush()) {
    FLastError = FFile->lastError() != 0 ? FFile->lastError() : EIO;
    // What part of the block reached the disk is no block: cut it off, so
    // the next one starts where this one did.
    if (!FFile->setSize(offset)) LOGG_DEBUG << "Cutting " << FFile->name() << " back failed";
    return std::nullopt;
  }
  FEnd = offset + length;
  return offset;
}

std::vector<std::uint8_t> ItemSpillFile::readBlock(std::uint64_t offset) {
  if (FFile == nullptr || !FFile->isOpen() || offset >= FEnd) return {};
  std::uint8_t head[maxLengthBytes];
  const auto headBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(maxLengthBytes, FEnd - offset));
  if (!FFile->seekTo(offset) || FFile->read(head, headBytes) != headBytes) {
    FLastError = FFile->lastError() != 0 ? FFile->lastError() : EIO;
    return {};
  }
  std::uint64_t length = 0;
  std::uint32_t pos = 0;
  for (unsigned shift = 0;; shift += 7) {
    if (pos >= headBytes || shift >= 64) return {};
    const std::uint8_t byte = head[pos++];
    length |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  if (length > maxBlockBytes || length > FEnd - offset - pos) return {};
  std::vector<std::uint8_t> block(pos + length);
  if (!FFile->seekTo(offset) || FFile->read(block.data(), static_cast<std::uint32_t>(block.size())) != block.size()) {
    FLastError = FFile->lastError() != 0 ? FFile->lastError() : EIO;
    return {};
  }
  return block;
}

}  // namespace VXApp
