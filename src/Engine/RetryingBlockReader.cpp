#include "Engine/RetryingBlockReader.h"

#include <cstring>

namespace VX {

using namespace ErrorCodes;

EResult RetryingBlockReader::read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) {
  const EResult result = FSource->read(firstBlock, count, buffer);
  if (result == resOK || result == resNotReady || result == resCancelled || count <= 1) return result;
  std::vector<BadRun> bad;
  const EResult retried = readPieces(firstBlock, count, static_cast<std::uint8_t*>(buffer), result, bad);
  if (retried != resOK) return retried;
  std::uint64_t badBlocks = 0;
  for (const BadRun& run : bad) badBlocks += run.count;
  if (badBlocks == count) return result;  // nothing answered: the read fails as it did
  std::lock_guard<std::mutex> lock(FMutex);
  FDefects.insert(FDefects.end(), bad.begin(), bad.end());
  return resOK;
}

void RetryingBlockReader::takeDefects(std::vector<BadRun>& runs) {
  runs.clear();
  std::lock_guard<std::mutex> lock(FMutex);
  runs.swap(FDefects);
}

EResult RetryingBlockReader::readPieces(std::uint64_t firstBlock, std::uint32_t count, std::uint8_t* buffer,
                                        EResult failure, std::vector<BadRun>& bad) {
  // `failure` is what reading these blocks as one answered.
  if (count == 1) {
    std::memset(buffer, 0, blockSize());
    if (!bad.empty() && bad.back().first + bad.back().count == firstBlock && bad.back().result == failure)
      ++bad.back().count;
    else
      bad.push_back({firstBlock, 1, failure});
    return resOK;
  }
  const std::uint32_t half = count / 2;
  const std::uint64_t halfBytes = std::uint64_t{half} * blockSize();
  const std::pair<std::uint64_t, std::uint32_t> pieces[2] = {{firstBlock, half}, {firstBlock + half, count - half}};
  std::uint8_t* at = buffer;
  for (const auto& [first, blocks] : pieces) {
    const EResult result = FSource->read(first, blocks, at);
    if (result == resNotReady || result == resCancelled) return result;
    if (result != resOK) {
      const EResult retried = readPieces(first, blocks, at, result, bad);
      if (retried != resOK) return retried;
    }
    at += halfBytes;
  }
  return resOK;
}

}  // namespace VX
