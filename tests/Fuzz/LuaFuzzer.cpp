// The Lua host over the input: the input as the language folder's
// "functions.lua" (loaded and run in the sandbox), then as the code of a
// translated string, then its functions "f" and "g" called with arguments.
// A callback like the translation manager's crosses values both ways. A
// short run time limit keeps a looping input from counting as a hang; the
// host's own limits must stop it.
//
// The sandbox must hold: the dictionary (lua.dict) gives the fuzzer the
// names of what the sandbox removes and a canary path; a script that gets
// at files or commands anyway and writes the canary file is a finding.

#include "BlockIO/PointerRandomAccessStream.h"
#include "Foundation/LogDispatcher.h"
#include "Translation/Lua/LUACallback.h"
#include "Translation/Lua/LUAVM.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The path lua.dict names; relative, so it lands in the fuzzer's folder.
constexpr const char* kCanary = "vx5-lua-escape";

// Gives back its arguments, joined, as Lua sees the application answer.
class EchoCallback : public LUA::LUACallback {
 public:
  LUA::LUAArgument call(const std::vector<LUA::LUAArgument>& arguments) override {
    std::string joined;
    for (const LUA::LUAArgument& a : arguments) {
      if (a.FType == LUA::LUAArgument::typeString) joined += a.FString;
      else if (a.FType == LUA::LUAArgument::typeInteger) joined += std::to_string(a.FInteger);
      else if (a.FType == LUA::LUAArgument::typeFloat) joined += std::to_string(a.FFloat);
      if (joined.size() > 4096) break;
    }
    if (arguments.size() == 1 && arguments[0].FType == LUA::LUAArgument::typeInteger)
      return LUA::LUAArgument::fromInteger(arguments[0].FInteger);
    return LUA::LUAArgument::fromString(joined);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Log::globalLevel = 5;
  ::unlink(kCanary);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EchoCallback echo;
  {
    LUA::LUAVM vm;
    vm.setRunTimeLimit(std::chrono::milliseconds(100));
    // Scripts that fail are most of the input: only a crash, a hang past the
    // limit or an escape from the sandbox counts, so each answer is dropped.
    (void)vm.registerCallback(&echo, "echo");
    Utils::PointerRandomAccessStream stream(data, size);
    (void)vm.loadCode(stream);
    std::string result;
    (void)vm.oneShotFunction(std::string(reinterpret_cast<const char*>(data), size), result);
    for (const char* function : {"f", "g"})
      (void)vm.callFunction(function, {"", "0", "-1", "4294967296", "\xC3\xA9t\xC3\xA9", std::string(300, 'x')}, result);
    (void)vm.unregisterCallback(&echo, "echo");
  }
  struct stat st;
  if (::stat(kCanary, &st) == 0) __builtin_trap();  // the sandbox let a script write a file
  return 0;
}
