#pragma once

#include "BlockIO/BadSectorMap.h"
#include "BlockIO/BlockReader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Utils {

// A reader that gets every readable sector out of a failing device while
// reading each bad one at most twice, as careful disk-rescue tools do. Its
// reads succeed with the unreadable sectors filled with zeros, exactly those,
// and the sectors go into the bad-sector map; a sector in the map is not read
// again. Only a device that stopped answering (resNotReady) or a stop
// (resCancelled) fails a read, at once; then nothing new is in the map.
//
// How: a read goes to the device in pieces of 32 KiB (with
// setWholeReadsWhileSound, whole until the device first fails a read, and
// in pieces from then on, the failed request's too). After a piece fails,
// the next one is tried further on, the step doubling up to 1 MiB while
// reads keep failing (a dead stretch costs about one failed read per MiB,
// not one per sector), and widening stops at the first piece that reads. A
// run of failures still open at the end of the request is followed past it,
// up to 16 MiB and never into sectors already in the map, to where the
// device reads again. Then it comes back to the gaps the steps left: each
// one that ends at readable data is read backwards from there in the same
// growing steps, and then, in rounds, one piece in the middle of every gap
// between failures, for as long as a round still finds readable data
// (scattered bad sectors: all of it is read; a dead stretch: one more failed
// read per gap). Last, the failed pieces at both edges of each run are read
// sector by sector inwards, until eight sectors in a row fail. Sectors of a
// run that were never read alone count as unreadable with it: reading each
// would cost the device's failure time per sector. Single bad sectors,
// scattered ones and the edges of every run come out sector-exact.
//
// Readable sectors read for a run past the request are read again when they
// are asked for; every bad sector is read at most twice (once in a piece,
// once alone), most of a long run once or never; with whole reads, the
// sectors of the first request that failed get one more, the whole read.
//
// Driven by one thread at a time, like every reader; the map may be read
// from any thread meanwhile.
class RescueBlockReader : public BlockReader {
 public:
  RescueBlockReader(std::shared_ptr<BlockReader> source, std::shared_ptr<BadSectorMap> map);

  std::uint64_t blockCount() const override { return FSource->blockCount(); }
  std::uint32_t blockSize() const override { return FSource->blockSize(); }
  std::uint32_t optimalBlockCount() const override { return FSource->optimalBlockCount(); }
  ErrorCodes::EResult read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) override;
  // The source's lending, except for blocks that hold a known bad sector:
  // those are read (and zero-filled) instead.
  MappedBlocks lend(std::uint64_t firstBlock, std::uint32_t count) override;
  // The source's answer, except for blocks that hold a known bad sector.
  bool readsAsZeros(std::uint64_t firstBlock, std::uint32_t count) override;

  const std::shared_ptr<BadSectorMap>& map() const { return FMap; }
  // Asked before every read of the device; true ends the read at once with
  // resCancelled (a long run of failures costs a while). Set before use.
  void setStopCheck(std::function<bool()> stopped) { FStop = std::move(stopped); }
  // Whole requests until the first failure (a scan, which reads sound
  // devices far more often than failing ones); off by default.
  void setWholeReadsWhileSound(bool whole) { FWholeWhileSound = whole; }

  // Sectors per piece, per largest step and per run of failures that ends
  // reading one by one; exposed for tests.
  std::uint32_t pieceSectors() const { return FPiece; }
  std::uint32_t maxStepSectors() const { return FMaxStep; }
  static constexpr std::uint32_t failuresEndingScrape = 8;

 private:
  enum class State : std::uint8_t { NonTried, Failed, Good };
  struct Span {
    std::uint64_t begin;
    std::uint64_t end;
    State state;
  };
  class Rescue;

  std::shared_ptr<BlockReader> FSource;
  std::shared_ptr<BadSectorMap> FMap;
  std::uint32_t FPiece;
  std::uint32_t FMaxStep;
  std::uint64_t FLookAhead;
  std::vector<std::uint8_t> FScratch;
  std::function<bool()> FStop;
  bool FWholeWhileSound = false;
  // Set by the first read the device failed; pieces from then on.
  bool FFailedOnce = false;
};

}  // namespace Utils
