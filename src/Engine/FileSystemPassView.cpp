#include "Engine/FileSystemPassView.h"

#include "BlockIO/BlockReaderCacheNew.h"
#include "Engine/ScanDataView.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>

namespace VX {

namespace {

// A reader counts as going in order at its third small chunk in a row: on a
// full 1 GiB card no folder's clusters fill three 64 KiB chunks in a row,
// and an allocation table or the lost-folder search reads only two chunks
// apart from the scan's cache.

}  // namespace

FileSystemPassView::FileSystemPassView(std::shared_ptr<ScanDataView> scan, std::shared_ptr<ScanDataView> small,
                                       std::shared_ptr<DeviceUtils::BlockReaderCacheNew> cache)
    : Utils::DataViewDelegate(*scan),
      FCache(std::move(cache)),
      FScan(std::move(scan)),
      FSmall(std::move(small)),
      FChunk(FCache->chunkSize()),
      FChunksEnd(Utils::satMul(FCache->chunkCount(), std::uint64_t{FCache->chunkSize()})) {
  FRecent.fill(~std::uint64_t{0});
}

// The views go before the cache they read (members in reverse order).
FileSystemPassView::~FileSystemPassView() = default;

bool FileSystemPassView::hasFailed() const { return FScan->hasFailed(); }

const std::uint8_t* FileSystemPassView::getData(std::uint64_t offset, std::uint32_t length) {
  const std::uint64_t unit = blockSize();
  // What a small chunk cannot answer as the scan's view does (more than its
  // whole blocks, past its end) is the scan view's.
  if (length == 0 || unit == 0 || !rangeFits(offset, length, FChunksEnd)) return FScan->data(offset, length);
  const std::uint64_t firstBlock = offset / unit;
  const std::uint64_t endBlock = (offset + length + unit - 1) / unit;
  if ((endBlock - firstBlock) * unit > FChunk) return FScan->data(offset, length);
  const std::uint64_t chunk = offset / FChunk;
  const auto recent = [this](std::uint64_t index) {
    return std::find(FRecent.begin(), FRecent.end(), index) != FRecent.end();
  };
  const bool inOrder = chunk >= 2 && recent(chunk - 1) && recent(chunk - 2);
  if (FRecent.front() != chunk) {
    // Newest first; a chunk already listed moves to the front.
    auto at = std::find(FRecent.begin(), FRecent.end(), chunk);
    if (at == FRecent.end()) at = FRecent.end() - 1;
    std::rotate(FRecent.begin(), at, at + 1);
    FRecent.front() = chunk;
  }
  return (inOrder ? *FScan : *FSmall).data(offset, length);
}

}  // namespace VX
