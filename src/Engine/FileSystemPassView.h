#pragma once

#include "BlockIO/DataViewDelegate.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace DeviceUtils {
class BlockReaderCacheNew;
}

namespace VX {

class ScanDataView;

// The file-system pass's view of the device. A volume's folders lie spread
// through it (on a full card a cluster every few hundred KiB, each folder
// growing while its files were copied in): read through the scan's cache of
// 1 MiB chunks and its read-ahead, they took nearly the whole device before
// the content pass read it again. Here a read that jumps about goes to a
// cache of small chunks without read-ahead; a reader going through the
// device in order (an allocation table and its copy side by side, the
// lost-folder search), from its third small chunk in a row, and any read
// longer than a small chunk go to the scan's cache as before, whose chunks
// the content pass then finds.
// Every answer is the scan view's. A cancel fails its reads with the scan
// view's. One reading thread.
class FileSystemPassView : public Utils::DataViewDelegate {
 public:
  // scan: a sibling of the scan's view; small: a view over `cache` that
  // fails with it (ScanDataView::over).
  FileSystemPassView(std::shared_ptr<ScanDataView> scan, std::shared_ptr<ScanDataView> small,
                     std::shared_ptr<DeviceUtils::BlockReaderCacheNew> cache);
  ~FileSystemPassView() override;
  FileSystemPassView(const FileSystemPassView&) = delete;
  FileSystemPassView& operator=(const FileSystemPassView&) = delete;

  DeviceUtils::BlockReaderCacheNew& cache() const { return *FCache; }

  bool hasFailed() const override;
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override;

 private:
  std::shared_ptr<DeviceUtils::BlockReaderCacheNew> FCache;
  std::shared_ptr<ScanDataView> FScan;
  std::shared_ptr<ScanDataView> FSmall;
  const std::uint32_t FChunk;
  // The bytes the small chunks end at.
  const std::uint64_t FChunksEnd;
  // The small chunks read last, newest first: a chunk whose two before are
  // among them continues a reader in order, also where two such readers
  // take turns (an allocation table compared with its copy).
  static constexpr std::size_t kRecent = 8;
  std::array<std::uint64_t, kRecent> FRecent;
};

}  // namespace VX
