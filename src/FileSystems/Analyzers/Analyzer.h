#pragma once

#include <cstdint>
#include <memory>

namespace Log {
class ObjectLogger;
}
namespace Utils {
class DataView;
}

namespace FileSystems {

class Component;

// Base of the sector analyzers: each turns one 512-byte sector into a
// component of its kind or answers null.
//
// analyze gets the view's bytes of sector `sectorIndex` (512-byte sectors from
// the start of `view`) or null when that sector could not be read, and may read
// further through the view (a null read ends the structure being measured).
// Components count in 512-byte sectors whatever the structure's own sector
// size. Nothing is thrown for bad bytes and nothing is written.
class Analyzer {
 public:
  virtual ~Analyzer();
  // A hook without arguments; no analyzer does anything in it.
  virtual void prepare() {}
  virtual std::unique_ptr<Component> analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                             Utils::DataView* view) = 0;
  // Analyzers have no fields to show: a log line names only their type.
  virtual void log(Log::ObjectLogger& logger) const;
};

}  // namespace FileSystems
