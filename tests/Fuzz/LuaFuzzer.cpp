// The Lua host over the input: the input as the language folder's
// "functions.lua" (loaded and run in the sandbox), then as the code of a
// translated string. A short run time limit keeps a looping input from
// counting as a hang; the host's own limits must stop it.

#include "BlockIO/PointerRandomAccessStream.h"
#include "Foundation/LogDispatcher.h"
#include "Translation/Lua/LUAVM.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Log::globalLevel = 5;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LUA::LUAVM vm;
  vm.setRunTimeLimit(std::chrono::milliseconds(100));
  Utils::PointerRandomAccessStream stream(data, size);
  vm.loadCode(stream);
  std::string result;
  vm.oneShotFunction(std::string(reinterpret_cast<const char*>(data), size), result);
  return 0;
}
