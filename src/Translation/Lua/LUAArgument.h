#pragma once

#include <cstdint>
#include <string>

namespace LUA {

// One value crossing between Lua and the application.
struct LUAArgument {
  static constexpr std::int32_t typeNil = 0;
  static constexpr std::int32_t typeString = 1;
  static constexpr std::int32_t typeInteger = 2;
  static constexpr std::int32_t typeFloat = 3;

  LUAArgument() = default;
  static LUAArgument fromString(std::string text);
  static LUAArgument fromInteger(std::int32_t value);
  static LUAArgument fromFloat(float value);

  std::int32_t FType = typeNil;
  std::string FString;  // type string only
  std::int32_t FInteger = 0;
  float FFloat = 0.0f;
};

}  // namespace LUA
