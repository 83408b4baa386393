#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "Foundation/ThreadQueue.h"

namespace VXApp {

// How the program's thread takes a worker's events (the scan's, the save's)
// on its timer ticks.

// How long one tick may spend on them while they keep coming. A fixed count
// (10 a tick) held the scan thread at 200 events a second, two per found
// file, waiting on its full queue. The rest of the 50 ms tick keeps the
// window answering.
constexpr auto eventsBudgetPerTick = std::chrono::milliseconds(20);

// Events waiting in a quarter of the queue mean they flow: the program's
// thread follows them (the worker asks for a tick) rather than waiting for
// its timer.
template <typename T>
std::uint64_t flowingEvents(const Threads::ThreadQueue<T>& events) {
  return std::max<std::uint64_t>(1, events.capacity() / 4);
}

}  // namespace VXApp
