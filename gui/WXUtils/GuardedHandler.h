#pragma once

#include "Foundation/Log.h"

#include <exception>

namespace WXUtils {

// Runs the work of an event handler. An exception must not unwind through
// the toolkit's event dispatch (the process would end, or the toolkit's
// state be left half-changed): one that reaches here is logged at error
// level, naming the handler, and goes no further.
template <class Work>
void runGuarded(const char* handler, Work&& work) {
  try {
    work();
  } catch (const std::exception& error) {
    LOGG_ERROR << "Exception in " << handler << ": " << error;
  }
}

}  // namespace WXUtils
