#include "Foundation/Sleep.h"

#include <chrono>
#include <thread>

namespace Utils {

void sleepMS(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace Utils
