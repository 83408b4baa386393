#pragma once

#include "Foundation/LogDispatcher.h"

namespace Log {

// Writes each record, without its instance text, as one line to std::cout.
// Whole lines are serialised so that threads do not interleave inside a line.
class LogDispatcherStdOut : public LogDispatcher {
public:
  void dispatch(const Loggable& record) override;
  void flush() override {}
};

}  // namespace Log
