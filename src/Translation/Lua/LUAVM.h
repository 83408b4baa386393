#pragma once

#include "Foundation/ObjectLogger.h"
#include "Translation/Lua/LUAArgument.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct lua_State;
struct lua_Debug;

namespace Utils {
class RandomAccessStream;
}

namespace LUA {

class LUACallback;

// One Lua 5.1 state for the code inside translated strings and the language
// folder's "functions.lua".
//
// The state is a sandbox: it has the base library without the functions that
// load code or files, touch the environment, the collector or the output
// (dofile, loadfile, load, loadstring, require, module, getfenv, setfenv,
// collectgarbage, gcinfo, newproxy, print), and the string (without dump),
// table and math libraries; no io, os, package, debug or coroutine.
// Only source text is loaded, never a compiled chunk.
//
// Every call into Lua that can raise a Lua error runs protected, so an error
// never unwinds through C++ frames; no C++ exception crosses into Lua either.
// Code from a language file cannot hang or exhaust the program: a run that
// lasts longer than the run time limit, or a state that would hold more than
// `memoryLimit` bytes, fails with a Lua error instead.
// Used from one thread; holds no lock. When the state could not be created
// every operation fails.
class LUAVM {
public:
  static constexpr std::chrono::milliseconds defaultRunTimeLimit{2000};
  static constexpr std::size_t memoryLimit = std::size_t{64} << 20;

  LUAVM();
  ~LUAVM();
  LUAVM(const LUAVM&) = delete;
  LUAVM& operator=(const LUAVM&) = delete;

  bool valid() const { return FState != nullptr; }

  // How long one top-level run (with the runs nested in its callbacks) may
  // take; no code meant for a label takes more than milliseconds.
  void setRunTimeLimit(std::chrono::milliseconds limit) { FRunTimeLimit = limit; }

  // A new state; the registered callbacks are forgotten.
  void reset();

  // Loads and runs the whole stream as a chunk (read from position 0); an
  // empty stream is true without running anything.
  [[nodiscard]] bool loadCode(Utils::RandomAccessStream& stream);

  // Makes the callback callable as the global `name` (replacing whatever Lua
  // code had put there). False when the name is already registered. The
  // callback is not owned and must outlive its registration.
  [[nodiscard]] bool registerCallback(LUACallback* callback, const std::string& name);
  [[nodiscard]] bool unregisterCallback(LUACallback* callback, const std::string& name);

  // Calls the global function with the arguments as strings. The result is
  // the function's first result as text, or the error text when it failed
  // (empty for values that are neither strings nor numbers).
  [[nodiscard]] bool callFunction(const std::string& name, const std::vector<std::string>& arguments, std::string& result);

  // Runs the code as the body of a function and gives its returned value as
  // text (empty without a return value). Code that does not compile leaves
  // result untouched; code that fails while running gives the error text.
  [[nodiscard]] bool oneShotFunction(const std::string& code, std::string& result);

  void log(Log::ObjectLogger& logger) const;

private:
  struct CallContext;

  void createState();
  void closeState();

  static void* allocate(void* userData, void* block, std::size_t oldSize, std::size_t newSize);
  static int panic(lua_State* state);
  static void instructionHook(lua_State* state, lua_Debug* debug);
  // Runs around every top-level entry into Lua; nested runs (from a callback)
  // share the outer run's deadline.
  class Run;
  static int openLibraries(lua_State* state);
  static int setGlobal(lua_State* state);
  static int callGlobal(lua_State* state);
  static int dispatchCallback(lua_State* state);
  // The C++ side of a call from Lua; every exception ends inside it.
  void answerCall(lua_State* state, const char* name, std::size_t nameLength) noexcept;

  lua_State* FState = nullptr;
  std::map<std::string, LUACallback*> FCallbacks;
  // The answer of the latest call from Lua, kept here rather than in the
  // dispatching frame so that nothing with a destructor lives in a frame that
  // a Lua error could unwind.
  LUAArgument FCallAnswer;
  std::size_t FMemoryInUse = 0;
  int FRunDepth = 0;
  std::chrono::milliseconds FRunTimeLimit = defaultRunTimeLimit;
  std::chrono::steady_clock::time_point FRunDeadline;
};

}  // namespace LUA
