#pragma once

#include "Translation/Lua/LUAArgument.h"

#include <vector>

namespace LUA {

// An object Lua code can call under a global name (LUAVM::registerCallback).
// `call` runs on the thread that runs the Lua code. An exception it throws
// does not reach Lua: the Lua caller gets nil.
class LUACallback {
public:
  virtual ~LUACallback() = default;
  virtual LUAArgument call(const std::vector<LUAArgument>& arguments) = 0;
};

}  // namespace LUA
