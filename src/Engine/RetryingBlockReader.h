#pragma once

#include "BlockIO/BlockReader.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace VX {

// A reader that does not lose a whole read to a few bad sectors: when a read
// fails, it reads the blocks again in halves, down to single blocks; blocks
// that still fail are filled with zeros (as disk-imaging tools do) and kept
// as defects, and the read succeeds. A read of which no block answers fails
// as before, and so does any read of a device that stopped answering
// (resNotReady): the scan must end then, not read zeros.
// Driven by one thread at a time, as every reader (the read cache's worker);
// the defects are taken by another (takeDefects), which tells them on the
// engine's threads, as the cache tells its own.
class RetryingBlockReader : public Utils::BlockReader {
 public:
  explicit RetryingBlockReader(std::shared_ptr<Utils::BlockReader> source) : FSource(std::move(source)) {}

  std::uint64_t blockCount() const override { return FSource->blockCount(); }
  std::uint32_t blockSize() const override { return FSource->blockSize(); }
  std::uint32_t optimalBlockCount() const override { return FSource->optimalBlockCount(); }
  ErrorCodes::EResult read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) override;
  Utils::MappedBlocks lend(std::uint64_t firstBlock, std::uint32_t count) override {
    return FSource->lend(firstBlock, count);
  }

  struct BadRun {
    std::uint64_t first;
    std::uint32_t count;
    ErrorCodes::EResult result;
  };
  // The blocks read as zeros since the last call, oldest first; any thread.
  void takeDefects(std::vector<BadRun>& runs);

 private:
  // Reads the blocks in halves; the ones that fail are zeroed and appended to
  // `bad`. resNotReady ends it at once.
  ErrorCodes::EResult readPieces(std::uint64_t firstBlock, std::uint32_t count, std::uint8_t* buffer,
                                 ErrorCodes::EResult failure, std::vector<BadRun>& bad);

  std::shared_ptr<Utils::BlockReader> FSource;
  std::mutex FMutex;
  std::vector<BadRun> FDefects;
};

}  // namespace VX
