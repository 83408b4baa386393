#include "Foundation/LogDispatcher.h"

#include "Foundation/LogDispatcherStdOut.h"

namespace Log {

int globalLevel = 0;
std::shared_ptr<LogDispatcher> globalDispatcher = std::make_shared<LogDispatcherStdOut>();

}  // namespace Log
