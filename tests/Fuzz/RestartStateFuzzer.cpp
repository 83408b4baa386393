// The restart argument's reader over the input: the place a user who may
// not be root hands to the program that runs as root. A place that is read
// must come back the same once written again.

#include "Application/RestartState.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto place = Application::parseRestartArgument(input);
  if (place && Application::parseRestartArgument(Application::restartArgument(*place)) != place) std::abort();
  return 0;
}
