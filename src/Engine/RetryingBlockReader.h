#pragma once

#include "BlockIO/BlockReader.h"
#include "BlockIO/DefectHandler.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace VX {

// A reader that does not lose a whole read to a few bad sectors: when a read
// fails, it reads the blocks again in halves, down to single blocks; blocks
// that still fail are filled with zeros (as disk-imaging tools do) and told
// to the defect handler, and the read succeeds. A read of which no block
// answers fails as before, and so does any read of a device that stopped
// answering (resNotReady): the scan must end then, not read zeros.
// Driven by one thread at a time, as every reader; the handler may be null.
class RetryingBlockReader : public Utils::BlockReader {
 public:
  RetryingBlockReader(std::shared_ptr<Utils::BlockReader> source, DeviceUtils::DefectHandler* defects)
      : FSource(std::move(source)), FDefects(defects) {}

  std::uint64_t blockCount() const override { return FSource->blockCount(); }
  std::uint32_t blockSize() const override { return FSource->blockSize(); }
  std::uint32_t optimalBlockCount() const override { return FSource->optimalBlockCount(); }
  ErrorCodes::EResult read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) override;
  Utils::MappedBlocks lend(std::uint64_t firstBlock, std::uint32_t count) override {
    return FSource->lend(firstBlock, count);
  }

 private:
  struct BadRun {
    std::uint64_t first;
    std::uint32_t count;
    ErrorCodes::EResult result;
  };
  // Reads the blocks in halves; the ones that fail are zeroed and appended to
  // `bad`. resNotReady ends it at once.
  ErrorCodes::EResult readPieces(std::uint64_t firstBlock, std::uint32_t count, std::uint8_t* buffer,
                                 ErrorCodes::EResult failure, std::vector<BadRun>& bad);

  std::shared_ptr<Utils::BlockReader> FSource;
  DeviceUtils::DefectHandler* FDefects;
};

}  // namespace VX
