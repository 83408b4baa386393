#include "Translation/Lua/LUAVM.h"

#include "Foundation/RandomAccessStream.h"
#include "Foundation/Log.h"
#include "Translation/Lua/LUACallback.h"

#include <lua.hpp>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>

// Lua 5.1 reports errors with longjmp. A longjmp that crosses a C++ frame
// holding objects with destructors is undefined, and a C++ exception that
// reaches Lua's C frames ends the program. So: every Lua call that can raise
// runs inside lua_pcall/lua_cpcall; the functions Lua calls (the protected
// helpers below and dispatchCallback) keep only plain values in their own
// frames and end every exception in a frame that has returned before they
// touch Lua again.

namespace LUA {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

constexpr std::size_t kBlockHeader = 8;
// How often running code looks at the clock.
constexpr int kInstructionsPerCheck = 1000;

// The value's text without asking Lua to convert (a conversion allocates and
// may raise): strings as they are, numbers as Lua writes them ("%.14g"),
// anything else empty.
std::string stackText(lua_State* state, int index) {
  switch (lua_type(state, index)) {
    case LUA_TSTRING: {
      std::size_t length = 0;
      const char* text = lua_tolstring(state, index, &length);
      return std::string(text, length);
    }
    case LUA_TNUMBER: {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, LUA_NUMBER_FMT, static_cast<double>(lua_tonumber(state, index)));
      return buffer;
    }
    default:
      return std::string();
  }
}

// For the protected helpers: no exception may leave them.
void copyStackText(lua_State* state, int index, std::string* out) noexcept {
  try {
    *out = stackText(state, index);
  } catch (...) {
    out->clear();
  }
}

// Whole numbers (within 0.01) that fit 32 bits become integers; everything
// else, NaN and out-of-range numbers included, a float.
LUAArgument numberArgument(double value) {
  if (!std::isnan(value)) {
    const double whole = std::trunc(value);
    if (whole >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
        whole <= static_cast<double>(std::numeric_limits<std::int32_t>::max()) && std::fabs(value - whole) < 0.01) {
      return LUAArgument::fromInteger(static_cast<std::int32_t>(whole));
    }
  }
  if (value > FLT_MAX) return LUAArgument::fromFloat(std::numeric_limits<float>::infinity());
  if (value < -FLT_MAX) return LUAArgument::fromFloat(-std::numeric_limits<float>::infinity());
  return LUAArgument::fromFloat(static_cast<float>(value));
}

LUAArgument argumentAt(lua_State* state, int index) {
  if (lua_isnumber(state, index)) return numberArgument(lua_tonumber(state, index));
  if (lua_type(state, index) == LUA_TSTRING) {
    std::size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);  // a string already: no conversion
    return LUAArgument::fromString(std::string(text, length));
  }
  return LUAArgument();
}

// Set-up of a global by name, run under lua_cpcall: assigning a global can
// run Lua code (a metatable on the globals) and allocates.
struct GlobalAssignment {
  const char* FName;
  lua_CFunction FFunction;  // null: set nil
  void* FVM;
};

bool readWholeStream(Utils::RandomAccessStream& stream, std::vector<char>& buffer) {
  if (stream.seek(0, Utils::RandomAccessStream::seekBegin) != 0) return false;
  char chunk[65536];
  for (;;) {
    const std::uint32_t count = stream.read(chunk, sizeof chunk);
    if (count == 0) return true;
    buffer.insert(buffer.end(), chunk, chunk + count);
  }
}

}  // namespace

class LUAVM::Run {
public:
  explicit Run(LUAVM& vm) : FVM(vm) {
    if (FVM.FRunDepth++ == 0) {
      FVM.FRunDeadline = std::chrono::steady_clock::now() + FVM.FRunTimeLimit;
      lua_sethook(FVM.FState, &LUAVM::instructionHook, LUA_MASKCOUNT, kInstructionsPerCheck);
    }
  }
  ~Run() { --FVM.FRunDepth; }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

private:
  LUAVM& FVM;
};

// What a protected call of a global function reads and writes.
struct LUAVM::CallContext {
  const char* FName;
  const std::vector<std::string>* FArguments;
  std::string* FResult;
  int FStatus;
};

LUAVM::LUAVM() { createState(); }

LUAVM::~LUAVM() { closeState(); }

void LUAVM::createState() {
  lua_State* state = lua_newstate(&LUAVM::allocate, this);
  if (!state) return;
  lua_atpanic(state, &LUAVM::panic);
  if (lua_cpcall(state, &LUAVM::openLibraries, nullptr) != 0) {
    LOG_ERROR << "Could not set up the lua state: " << Label("Error") << stackText(state, -1);
    lua_close(state);
    return;
  }
  FState = state;
}

void LUAVM::closeState() {
  if (FState) lua_close(FState);
  FState = nullptr;
}

void LUAVM::reset() {
  closeState();
  createState();
  if (FState) FCallbacks.clear();
}

void* LUAVM::allocate(void* userData, void* block, std::size_t oldSize, std::size_t newSize) {
  auto* vm = static_cast<LUAVM*>(userData);
  char* const base = block ? static_cast<char*>(block) - kBlockHeader : nullptr;
  std::uint64_t capacity = 0;
  if (base) std::memcpy(&capacity, base, sizeof capacity);
  if (newSize == 0) {
    std::free(base);
    vm->FMemoryInUse -= static_cast<std::size_t>(capacity);
    return nullptr;
  }
  // A shrinking block keeps its capacity and never moves.
  if (base && capacity >= newSize) return block;
  // Lua turns a null answer into a memory error inside the protected call.
  const std::size_t growth = newSize - static_cast<std::size_t>(capacity);
  if (growth > memoryLimit - vm->FMemoryInUse) return nullptr;
  char* const grown = static_cast<char*>(std::malloc(newSize + kBlockHeader));
  if (!grown) return nullptr;
  const std::uint64_t newCapacity = newSize;
  std::memcpy(grown, &newCapacity, sizeof newCapacity);
  if (base) {
    std::memcpy(grown + kBlockHeader, block, oldSize);
    std::free(base);
  }
  vm->FMemoryInUse += growth;
  return grown + kBlockHeader;
}

// Raised inside the running code, which is always protected.
void LUAVM::instructionHook(lua_State* state, lua_Debug*) {
  void* userData = nullptr;
  lua_getallocf(state, &userData);
  const auto* vm = static_cast<const LUAVM*>(userData);
  if (std::chrono::steady_clock::now() <= vm->FRunDeadline) return;
  // From now on every instruction fails, so the error reaches the outermost
  // run too and not only the nested run that happened to be executing.
  lua_sethook(state, &LUAVM::instructionHook, LUA_MASKCOUNT, 1);
  luaL_error(state, "run time limit reached");
}

// Only reached by an error outside every protected call, which this class
// never makes: there is no safe way back, so it ends the program.
int LUAVM::panic(lua_State* state) {
  try {
    LOGG_ERROR << "Lua error outside a protected call: " << Label("Error") << stackText(state, -1);
    if (Log::globalDispatcher) Log::globalDispatcher->flush();
  } catch (...) {
  }
  std::abort();
}

int LUAVM::openLibraries(lua_State* state) {
  static const luaL_Reg libraries[] = {
      {"", luaopen_base},
      {LUA_TABLIBNAME, luaopen_table},
      {LUA_STRLIBNAME, luaopen_string},
      {LUA_MATHLIBNAME, luaopen_math},
  };
  for (const luaL_Reg& library : libraries) {
    lua_pushcfunction(state, library.func);
    lua_pushstring(state, library.name);
    lua_call(state, 1, 0);
  }
  // The base library also brings coroutine; the rest are named in case a
  // later Lua build opens them with the base.
  static const char* const removed[] = {"dofile",  "loadfile",       "load",   "loadstring", "require",
                                        "module",  "getfenv",        "setfenv", "collectgarbage", "gcinfo",
                                        "newproxy", "print",         "coroutine", "io",       "os",
                                        "package", "debug"};
  for (const char* name : removed) {
    lua_pushnil(state);
    lua_setglobal(state, name);
  }
  lua_getglobal(state, LUA_STRLIBNAME);
  lua_pushnil(state);
  lua_setfield(state, -2, "dump");
  lua_pop(state, 1);
  return 0;
}

int LUAVM::setGlobal(lua_State* state) {
  const auto* assignment = static_cast<const GlobalAssignment*>(lua_touserdata(state, 1));
  if (assignment->FFunction) {
    lua_pushlightuserdata(state, assignment->FVM);
    lua_pushstring(state, assignment->FName);
    lua_pushcclosure(state, assignment->FFunction, 2);
  } else {
    lua_pushnil(state);
  }
  lua_setglobal(state, assignment->FName);
  return 0;
}

int LUAVM::callGlobal(lua_State* state) {
  auto* context = static_cast<CallContext*>(lua_touserdata(state, 1));
  lua_getglobal(state, context->FName);
  const std::size_t count = context->FArguments ? context->FArguments->size() : 0;
  luaL_checkstack(state, count > 1000000 ? 1000000 : static_cast<int>(count) + 1, "too many arguments");
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& argument = (*context->FArguments)[i];
    lua_pushlstring(state, argument.data(), argument.size());
  }
  context->FStatus = lua_pcall(state, static_cast<int>(count), 1, 0);
  copyStackText(state, -1, context->FResult);
  return 0;
}

int LUAVM::dispatchCallback(lua_State* state) {
  auto* vm = static_cast<LUAVM*>(lua_touserdata(state, lua_upvalueindex(1)));
  if (!vm || lua_type(state, lua_upvalueindex(2)) != LUA_TSTRING) {
    lua_pushnil(state);
    return 1;
  }
  std::size_t nameLength = 0;
  const char* name = lua_tolstring(state, lua_upvalueindex(2), &nameLength);
  vm->answerCall(state, name, nameLength);
  // Only plain values from here on: pushing a string can raise.
  const LUAArgument& answer = vm->FCallAnswer;
  switch (answer.FType) {
    case LUAArgument::typeInteger:
      lua_pushnumber(state, answer.FInteger);
      break;
    case LUAArgument::typeFloat:
      lua_pushnumber(state, answer.FFloat);
      break;
    case LUAArgument::typeString:
      lua_pushlstring(state, answer.FString.data(), answer.FString.size());
      break;
    default:
      lua_pushnil(state);
      break;
  }
  return 1;
}

void LUAVM::answerCall(lua_State* state, const char* name, std::size_t nameLength) noexcept {
  try {
    FCallAnswer = LUAArgument();
    const auto found = FCallbacks.find(std::string(name, nameLength));
    if (found == FCallbacks.end() || !found->second) return;
    std::vector<LUAArgument> arguments;
    const int count = lua_gettop(state);
    arguments.reserve(static_cast<std::size_t>(count));
    for (int index = 1; index <= count; ++index) arguments.push_back(argumentAt(state, index));
    LUAArgument answer = found->second->call(arguments);
    FCallAnswer = std::move(answer);
  } catch (const std::exception& error) {
    FCallAnswer = LUAArgument();
    try {
      LOG_ERROR << "Lua callback failed: " << Label("Name") << std::string(name, nameLength) << kSpace
                << Label("Error") << error.what();
    } catch (...) {
    }
  } catch (...) {
    FCallAnswer = LUAArgument();
    try {
      LOG_ERROR << "Lua callback failed: " << Label("Name") << std::string(name, nameLength);
    } catch (...) {
    }
  }
}

bool LUAVM::loadCode(Utils::RandomAccessStream& stream) {
  if (!FState) return false;
  if (stream.size() == 0) return true;
  const int top = lua_gettop(FState);
  std::vector<char> buffer;
  if (!readWholeStream(stream, buffer)) {
    LOG_ERROR << "Error reading lua source.";
    return false;
  }
  // A compiled chunk skips the compiler's checks, and Lua 5.1 runs malformed
  // bytecode unverified: only source text is loaded.
  if (buffer.size() >= 4 && std::memcmp(buffer.data(), LUA_SIGNATURE, 4) == 0) {
    LOG_ERROR << "Error loading lua buffer: " << Label("Error") << "compiled chunks are not accepted";
    return false;
  }
  LOG_DEBUG << "Loading lua source.";
  const Run run(*this);
  if (luaL_loadbuffer(FState, buffer.data(), buffer.size(), nullptr) != 0) {
    LOG_ERROR << "Error loading lua buffer: " << Label("Error") << stackText(FState, -1);
    lua_settop(FState, top);
    return false;
  }
  if (lua_pcall(FState, 0, 0, 0) != 0) {
    LOG_ERROR << "Error executing lua buffer: " << Label("Error") << stackText(FState, -1);
    lua_settop(FState, top);
    return false;
  }
  lua_settop(FState, top);
  return true;
}

bool LUAVM::registerCallback(LUACallback* callback, const std::string& name) {
  if (!FState || FCallbacks.count(name)) return false;
  const int top = lua_gettop(FState);
  GlobalAssignment assignment{name.c_str(), &LUAVM::dispatchCallback, this};
  const int status = lua_cpcall(FState, &LUAVM::setGlobal, &assignment);
  if (status != 0) {
    LOG_ERROR << "Could not register lua function " << name << ": " << Label("Error") << stackText(FState, -1);
    lua_settop(FState, top);
    return false;
  }
  FCallbacks[name] = callback;
  return true;
}

bool LUAVM::unregisterCallback(LUACallback*, const std::string& name) {
  const auto found = FCallbacks.find(name);
  if (found == FCallbacks.end()) return false;
  FCallbacks.erase(found);  // calls through a global Lua still holds now answer nil
  if (FState) {
    const int top = lua_gettop(FState);
    GlobalAssignment assignment{name.c_str(), nullptr, nullptr};
    if (lua_cpcall(FState, &LUAVM::setGlobal, &assignment) != 0)
      LOG_ERROR << "Could not remove lua function " << name << ": " << Label("Error") << stackText(FState, -1);
    lua_settop(FState, top);
  }
  return true;
}

bool LUAVM::callFunction(const std::string& name, const std::vector<std::string>& arguments, std::string& result) {
  if (!FState) return false;
  const int top = lua_gettop(FState);
  CallContext context{name.c_str(), &arguments, &result, 0};
  const Run run(*this);
  const int status = lua_cpcall(FState, &LUAVM::callGlobal, &context);
  if (status != 0) {
    result = stackText(FState, -1);
    context.FStatus = status;
  }
  lua_settop(FState, top);
  return context.FStatus == 0;
}

bool LUAVM::oneShotFunction(const std::string& code, std::string& result) {
  if (!FState) return false;
  const int top = lua_gettop(FState);
  const std::string function = "function oneShotFunction()\n" + code + "\nend\n";
  const Run run(*this);
  if (luaL_loadbuffer(FState, function.data(), function.size(), nullptr) != 0) {
    LOG_ERROR << "Error loading lua buffer " << Label("FuncDef") << function;
    lua_settop(FState, top);
    return false;
  }
  if (lua_pcall(FState, 0, 0, 0) != 0) {
    LOG_ERROR << "Error executing lua buffer " << Label("FuncDef") << function;
    lua_settop(FState, top);
    return false;
  }
  CallContext context{"oneShotFunction", nullptr, &result, 0};
  const int status = lua_cpcall(FState, &LUAVM::callGlobal, &context);
  if (status != 0) {
    result = stackText(FState, -1);
    context.FStatus = status;
  }
  lua_settop(FState, top);
  if (context.FStatus != 0) {
    LOG_ERROR << "Lua result " << Label("Err") << context.FStatus << kSpace << Label("RetVal") << result << kSpace
              << Label("FuncDef") << function;
  }
  return context.FStatus == 0;
}

void LUAVM::log(Log::ObjectLogger&) const {}

}  // namespace LUA
