#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ContentRecognition {

class DefragContentHandler;
class DefragManager;

// How the reassembly manager makes one of its format handlers: a maker given
// the manager, and the largest run of foreign data a file of the format may
// hold. The reassembly formats register themselves as entries of a list; the
// list's order is the order in which the manager creates and asks them, and
// at one position the later handler wins.
struct DefragHandlerFactory {
  std::function<std::shared_ptr<DefragContentHandler>(DefragManager&)> create;
  std::uint64_t maxGapLength = 0;
};

using DefragHandlerFactories = std::vector<DefragHandlerFactory>;

}  // namespace ContentRecognition
