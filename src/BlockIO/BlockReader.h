#pragma once

#include <cstdint>

#include "BlockIO/MappedBlocks.h"
#include "Foundation/ErrorCodes.h"

namespace Utils {

// A source of whole blocks (a disk, a volume, an image file, a range of another
// reader). Created as an owned pointer, then usually held shared. A reader is
// driven by one thread at a time.
class BlockReader {
 public:
  virtual ~BlockReader() = default;

  virtual std::uint64_t blockCount() const = 0;
  virtual std::uint32_t blockSize() const = 0;
  // How many blocks one read should preferably cover.
  virtual std::uint32_t optimalBlockCount() const = 0;
  // Reads `count` blocks from `firstBlock` into `buffer`, which holds at least
  // count × blockSize() bytes.
  virtual ErrorCodes::EResult read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) = 0;
  // The bytes of the whole blocks [firstBlock, firstBlock + count) lent
  // without a copy (a regular image file mapped read-only), or empty when the
  // reader cannot lend them: then the caller reads them. A lent stretch lies
  // wholly within the source; read() reports what failing blocks do.
  virtual MappedBlocks lend(std::uint64_t /*firstBlock*/, std::uint32_t /*count*/) { return {}; }
  // True when the whole blocks [firstBlock, firstBlock + count) are known to
  // read as zeros without reading them: a hole of a sparse image file, which
  // the system would otherwise fill with zeros page by page. False when not
  // known, which says nothing about their bytes.
  virtual bool readsAsZeros(std::uint64_t /*firstBlock*/, std::uint32_t /*count*/) { return false; }
};

}  // namespace Utils
