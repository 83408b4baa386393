#include "Translation/Lua/LUAVM.h"

#include "BlockIO/PointerRandomAccessStream.h"
#include "Translation/Lua/LUACallback.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace LUAVMTestFile {

using LUA::LUAArgument;
using LUA::LUAVM;

namespace {

// Records what Lua passed and answers what the test set.
class RecordingCallback : public LUA::LUACallback {
public:
  std::function<LUAArgument(const std::vector<LUAArgument>&)> FAnswer;
  std::vector<std::vector<LUAArgument>> FCalls;

  LUAArgument call(const std::vector<LUAArgument>& arguments) override {
    FCalls.push_back(arguments);
    return FAnswer ? FAnswer(arguments) : LUAArgument();
  }
};

std::string run(LUAVM& vm, const std::string& code) {
  std::string result = "<untouched>";
  // The text says it: the value, or the error of a failed run.
  (void)vm.oneShotFunction(code, result);
  return result;
}

bool loadText(LUAVM& vm, const std::string& text) {
  Utils::PointerRandomAccessStream stream(text.data(), text.size());
  return vm.loadCode(stream);
}

bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

struct CodeCase {
  const char* FName;
  const char* FCode;
  bool FSucceeds;
  const char* FResult;   // exact, or with FContains a part of it
  bool FContains;
  const char* FLogged;   // a part of the error line, "" for none
};

class LUAVMCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(LUAVMCodeTest, RunsCodeAsAFunctionBody) {
  const CodeCase& c = GetParam();
  TestKit::LogCapture log;
  LUAVM vm;
  std::string result = "<untouched>";
  EXPECT_EQ(vm.oneShotFunction(c.FCode, result), c.FSucceeds);
  if (c.FContains) {
    EXPECT_NE(result.find(c.FResult), std::string::npos) << result;
  } else {
    EXPECT_EQ(result, c.FResult);
  }
  if (*c.FLogged) {
    EXPECT_TRUE(anyContains(log.messages(), c.FLogged));
  } else {
    EXPECT_TRUE(log.messages().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LUAVMCodeTest,
    ::testing::Values(CodeCase{"Sum", "return 1+1", true, "2", false, ""},
                      CodeCase{"Fraction", "return 5/2", true, "2.5", false, ""},
                      CodeCase{"Text", "return 'a' .. 'b'", true, "ab", false, ""},
                      CodeCase{"Nil", "return nil", true, "", false, ""},
                      CodeCase{"NoReturn", "local x = 1", true, "", false, ""},
                      CodeCase{"Table", "return {}", true, "", false, ""},
                      CodeCase{"DoesNotCompile", "return +", false, "<untouched>", false, "Error loading lua buffer "},
                      CodeCase{"FailsRunning", "error('boom')", false, "boom", true, "Lua result "},
                      CodeCase{"ArithmeticOnText", "return {} + 1", false, "arithmetic", true, "Lua result "}),
    [](const auto& info) { return std::string(info.param.FName); });

// The state offers computation only: nothing that loads code, reaches files,
// the process or the environment.
TEST(LUAVMTest, TheStateIsASandbox) {
  LUAVM vm;
  for (const char* name : {"dofile", "loadfile", "load", "loadstring", "require", "module", "getfenv", "setfenv",
                           "collectgarbage", "gcinfo", "newproxy", "print", "io", "os", "package", "debug",
                           "coroutine", "string.dump", "(\"\").dump"}) {
    EXPECT_EQ(run(vm, std::string("return type(") + name + ")"), "nil") << name;
  }
  for (const char* name : {"string.format", "string.gsub", "table.concat", "table.insert", "math.floor", "pairs",
                           "ipairs", "tostring", "tonumber", "pcall", "error", "select", "unpack", "setmetatable"}) {
    EXPECT_EQ(run(vm, std::string("return type(") + name + ")"), "function") << name;
  }
}

struct ArgumentCase {
  const char* FName;
  const char* FLuaValue;
  std::int32_t FType;
  std::int32_t FInteger;
  float FFloat;  // NaN: expect NaN
  const char* FString;
};

class LUAVMArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(LUAVMArgumentTest, MarshalsEachArgument) {
  const ArgumentCase& c = GetParam();
  LUAVM vm;
  RecordingCallback callback;
  ASSERT_TRUE(vm.registerCallback(&callback, "probe"));
  EXPECT_EQ(run(vm, std::string("probe(") + c.FLuaValue + ") return 'ran'"), "ran");
  ASSERT_EQ(callback.FCalls.size(), 1u);
  ASSERT_EQ(callback.FCalls[0].size(), 1u);
  const LUAArgument& got = callback.FCalls[0][0];
  EXPECT_EQ(got.FType, c.FType);
  EXPECT_EQ(got.FString, c.FString);
  if (c.FType == LUAArgument::typeInteger) {
    EXPECT_EQ(got.FInteger, c.FInteger);
  }
  if (c.FType == LUAArgument::typeFloat) {
    if (std::isnan(c.FFloat)) {
      EXPECT_TRUE(std::isnan(got.FFloat));
    } else {
      EXPECT_EQ(got.FFloat, c.FFloat);
    }
  }
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Values, LUAVMArgumentTest,
    ::testing::Values(ArgumentCase{"Integer", "3", LUAArgument::typeInteger, 3, 0, ""},
                      ArgumentCase{"Float", "2.5", LUAArgument::typeFloat, 0, 2.5f, ""},
                      ArgumentCase{"NearlyWhole", "2.004", LUAArgument::typeInteger, 2, 0, ""},
                      ArgumentCase{"NegativeNearlyWhole", "-2.004", LUAArgument::typeInteger, -2, 0, ""},
                      ArgumentCase{"NumericText", "'12'", LUAArgument::typeInteger, 12, 0, ""},
                      ArgumentCase{"Text", "'x'", LUAArgument::typeString, 0, 0, "x"},
                      ArgumentCase{"Boolean", "true", LUAArgument::typeNil, 0, 0, ""},
                      ArgumentCase{"Table", "{}", LUAArgument::typeNil, 0, 0, ""},
                      ArgumentCase{"Nil", "nil", LUAArgument::typeNil, 0, 0, ""},
                      ArgumentCase{"Int32Min", "-2147483648", LUAArgument::typeInteger, -2147483647 - 1, 0, ""},
                      ArgumentCase{"Int32Max", "2147483647", LUAArgument::typeInteger, 2147483647, 0, ""},
                      ArgumentCase{"AboveInt32", "2147483648", LUAArgument::typeFloat, 0, 2147483648.0f, ""},
                      ArgumentCase{"Huge", "2^40", LUAArgument::typeFloat, 0, 1099511627776.0f, ""},
                      ArgumentCase{"BeyondFloat", "1e300", LUAArgument::typeFloat, 0, kInf, ""},
                      ArgumentCase{"NegativeBeyondFloat", "-1e300", LUAArgument::typeFloat, 0, -kInf, ""},
                      ArgumentCase{"Infinity", "1/0", LUAArgument::typeFloat, 0, kInf, ""},
                      ArgumentCase{"NaN", "0/0", LUAArgument::typeFloat, 0, kNaN, ""}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(LUAVMTest, TextWithNulCrossesWhole) {
  LUAVM vm;
  RecordingCallback callback;
  callback.FAnswer = [](const std::vector<LUAArgument>& arguments) { return arguments.at(0); };
  ASSERT_TRUE(vm.registerCallback(&callback, "echo"));
  EXPECT_EQ(run(vm, "return #echo('a\\0b')"), "3");
  EXPECT_EQ(callback.FCalls.at(0).at(0).FString, std::string("a\0b", 3));
}

TEST(LUAVMTest, CallbackAnswersReachLua) {
  LUAVM vm;
  RecordingCallback callback;
  LUAArgument answer;
  callback.FAnswer = [&answer](const std::vector<LUAArgument>&) { return answer; };
  ASSERT_TRUE(vm.registerCallback(&callback, "cb"));

  answer = LUAArgument::fromString("text");
  EXPECT_EQ(run(vm, "return type(cb()) .. ':' .. cb()"), "string:text");
  answer = LUAArgument::fromInteger(-7);
  EXPECT_EQ(run(vm, "return cb() * 2"), "-14");
  answer = LUAArgument::fromFloat(0.5f);
  EXPECT_EQ(run(vm, "return cb() + 1"), "1.5");
  answer = LUAArgument();
  EXPECT_EQ(run(vm, "return tostring(cb())"), "nil");
  answer.FType = 99;
  EXPECT_EQ(run(vm, "return tostring(cb())"), "nil");
}

// No C++ exception crosses into Lua: the Lua caller gets nil and goes on.
TEST(LUAVMTest, AThrowingCallbackGivesNil) {
  TestKit::LogCapture log;
  LUAVM vm;
  RecordingCallback callback;
  bool throwNumber = false;
  callback.FAnswer = [&throwNumber](const std::vector<LUAArgument>&) -> LUAArgument {
    if (throwNumber) throw 42;
    throw std::runtime_error("callback broke");
  };
  ASSERT_TRUE(vm.registerCallback(&callback, "cb"));
  EXPECT_EQ(run(vm, "local r = cb('x') return 'after ' .. tostring(r)"), "after nil");
  EXPECT_TRUE(anyContains(log.messages(), "callback broke"));
  throwNumber = true;
  EXPECT_EQ(run(vm, "return 'after ' .. tostring(cb())"), "after nil");
  EXPECT_EQ(callback.FCalls.size(), 2u);
}

// A callback may run more code in the same state, which calls it again.
TEST(LUAVMTest, CallbacksNest) {
  LUAVM vm;
  RecordingCallback callback;
  callback.FAnswer = [&vm](const std::vector<LUAArgument>& arguments) {
    const std::int32_t depth = arguments.at(0).FInteger;
    if (depth == 0) return LUAArgument::fromString("core");
    std::string inner;
    EXPECT_TRUE(vm.oneShotFunction("return '(' .. nest(" + std::to_string(depth - 1) + ") .. ')'", inner));
    return LUAArgument::fromString(inner);
  };
  ASSERT_TRUE(vm.registerCallback(&callback, "nest"));
  EXPECT_EQ(run(vm, "return nest(3)"), "(((core)))");
}

TEST(LUAVMTest, RegistrationReplacesAndRemovesGlobals) {
  LUAVM vm;
  RecordingCallback callback;
  callback.FAnswer = [](const std::vector<LUAArgument>&) { return LUAArgument::fromString("native"); };
  ASSERT_TRUE(loadText(vm, "function expand() return 'lua' end"));
  EXPECT_EQ(run(vm, "return expand()"), "lua");
  ASSERT_TRUE(vm.registerCallback(&callback, "expand"));
  EXPECT_FALSE(vm.registerCallback(&callback, "expand"));
  EXPECT_EQ(run(vm, "return expand()"), "native");

  EXPECT_EQ(run(vm, "kept = expand return 'saved'"), "saved");
  EXPECT_TRUE(vm.unregisterCallback(&callback, "expand"));
  EXPECT_FALSE(vm.unregisterCallback(&callback, "expand"));
  EXPECT_EQ(run(vm, "return type(expand)"), "nil");
  EXPECT_EQ(run(vm, "return tostring(kept())"), "nil");  // a copy Lua kept answers nil
  EXPECT_EQ(callback.FCalls.size(), 1u);

  ASSERT_TRUE(vm.registerCallback(&callback, "expand"));
  vm.reset();
  EXPECT_EQ(run(vm, "return type(expand)"), "nil");
  EXPECT_TRUE(vm.registerCallback(&callback, "expand"));  // forgotten with the old state
}

// Lua code can make every global access fail; the host's own accesses still
// end in a result instead of an unprotected error.
TEST(LUAVMTest, HostileGlobalsTableDoesNotEscapeProtection) {
  TestKit::LogCapture log;
  LUAVM vm;
  RecordingCallback callback;
  ASSERT_TRUE(loadText(vm, "setmetatable(_G, { __index = function() error('no read') end,"
                           " __newindex = function() error('no write') end })"));
  EXPECT_FALSE(vm.registerCallback(&callback, "cb"));
  std::string result;
  EXPECT_FALSE(vm.callFunction("missing", {"a"}, result));
  EXPECT_NE(result.find("no read"), std::string::npos) << result;
  EXPECT_FALSE(vm.oneShotFunction("return 1", result));
  EXPECT_TRUE(vm.valid());
}

TEST(LUAVMTest, LoadsChunksAndCallsTheirFunctions) {
  TestKit::LogCapture log;
  LUAVM vm;
  Utils::PointerRandomAccessStream empty("", 0);
  EXPECT_TRUE(vm.loadCode(empty));
  ASSERT_TRUE(loadText(vm, "function join(a, b) return a .. '+' .. b end\n"
                           "function fail() error('failed here') end\n"
                           "function count(...) return select('#', ...) end\n"));
  std::string result;
  EXPECT_TRUE(vm.callFunction("join", {"x", "y"}, result));
  EXPECT_EQ(result, "x+y");
  EXPECT_TRUE(vm.callFunction("count", std::vector<std::string>(300, "a"), result));
  EXPECT_EQ(result, "300");
  EXPECT_FALSE(vm.callFunction("fail", {}, result));
  EXPECT_NE(result.find("failed here"), std::string::npos);
  EXPECT_FALSE(vm.callFunction("absent", {}, result));

  EXPECT_FALSE(loadText(vm, "function broken("));
  EXPECT_TRUE(anyContains(log.messages(), "Error loading lua buffer: "));
  EXPECT_FALSE(loadText(vm, "error('at load')"));
  EXPECT_TRUE(anyContains(log.messages(), "Error executing lua buffer: "));
  EXPECT_TRUE(vm.callFunction("join", {"still", "there"}, result));
}

// A language file cannot smuggle in bytecode, which Lua 5.1 runs unverified.
TEST(LUAVMTest, CompiledChunksAreRefused) {
  lua_State* compiler = luaL_newstate();
  ASSERT_NE(compiler, nullptr);
  const std::string source = "function fromBytecode() return 'ran' end";
  ASSERT_EQ(luaL_loadstring(compiler, source.c_str()), 0);
  std::string chunk;
  lua_dump(compiler, [](lua_State*, const void* bytes, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    return 0;
  }, &chunk);
  lua_close(compiler);
  ASSERT_EQ(chunk.compare(0, 4, LUA_SIGNATURE), 0);

  TestKit::LogCapture log;
  LUAVM vm;
  EXPECT_FALSE(loadText(vm, chunk));
  EXPECT_TRUE(anyContains(log.messages(), "compiled chunks are not accepted"));
  std::string result;
  EXPECT_FALSE(vm.callFunction("fromBytecode", {}, result));
  ASSERT_TRUE(loadText(vm, source));
  EXPECT_TRUE(vm.callFunction("fromBytecode", {}, result));
  EXPECT_EQ(result, "ran");
}

// Failed calls leave nothing behind on the Lua stack: thousands of them in a
// row would otherwise overflow it.
TEST(LUAVMTest, ErrorsLeaveTheStackBalanced) {
  TestKit::LogCapture quiet;
  LUAVM vm;
  for (int round = 0; round < 3000; ++round) {
    std::string result;
    ASSERT_FALSE(vm.oneShotFunction("error('x')", result));
    ASSERT_FALSE(vm.oneShotFunction("return +", result));
    ASSERT_FALSE(vm.callFunction("absent", {}, result));
  }
  EXPECT_EQ(run(vm, "local n = 0 for i = 1, 100 do n = n + i end return n"), "5050");
}

// Code from a language file cannot hang the program or take all memory; the
// state stays usable afterwards.
TEST(LUAVMTest, RunawayCodeIsStopped) {
  TestKit::LogCapture quiet;
  LUAVM vm;
  vm.setRunTimeLimit(std::chrono::milliseconds(20));
  std::string result;
  EXPECT_FALSE(vm.oneShotFunction("while true do end", result));
  EXPECT_NE(result.find("run time limit reached"), std::string::npos) << result;
  EXPECT_FALSE(loadText(vm, "function spin() while true do end end\nwhile true do end"));
  ASSERT_TRUE(loadText(vm, "function spin() while true do end end"));
  EXPECT_FALSE(vm.callFunction("spin", {}, result));
  EXPECT_NE(result.find("run time limit reached"), std::string::npos) << result;

  EXPECT_FALSE(vm.oneShotFunction("return #string.rep('x', 2^27)", result));
  EXPECT_NE(result.find("not enough memory"), std::string::npos) << result;
  EXPECT_FALSE(vm.oneShotFunction("local t = {} for i = 1, 1e7 do t[i] = i end", result));

  // Real work well inside both limits runs to its end.
  LUAVM normal;
  EXPECT_EQ(run(normal, "local n = 0 for i = 1, 100000 do n = n + i end return n"), "5000050000");
  EXPECT_EQ(run(normal, "return #string.rep('x', 2^20)"), "1048576");
}

// A callback's nested runs share the deadline of the run that called it.
TEST(LUAVMTest, NestedRunsDoNotRestartTheDeadline) {
  TestKit::LogCapture quiet;
  LUAVM vm;
  vm.setRunTimeLimit(std::chrono::milliseconds(20));
  RecordingCallback callback;
  callback.FAnswer = [&vm](const std::vector<LUAArgument>&) {
    std::string inner;
    // Fails once the shared deadline has passed, which is what is tested.
    (void)vm.oneShotFunction("return 1", inner);
    return LUAArgument::fromString(inner);
  };
  ASSERT_TRUE(vm.registerCallback(&callback, "tick"));
  std::string result;
  EXPECT_FALSE(vm.oneShotFunction("while true do tick() end", result));
  EXPECT_NE(result.find("run time limit reached"), std::string::npos) << result;
}

}  // namespace

}  // namespace LUAVMTestFile
