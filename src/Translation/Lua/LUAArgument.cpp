#include "Translation/Lua/LUAArgument.h"

#include <utility>

namespace LUA {

LUAArgument LUAArgument::fromString(std::string text) {
  LUAArgument argument;
  argument.FType = typeString;
  argument.FString = std::move(text);
  return argument;
}

LUAArgument LUAArgument::fromInteger(std::int32_t value) {
  LUAArgument argument;
  argument.FType = typeInteger;
  argument.FInteger = value;
  return argument;
}

LUAArgument LUAArgument::fromFloat(float value) {
  LUAArgument argument;
  argument.FType = typeFloat;
  argument.FFloat = value;
  return argument;
}

}  // namespace LUA
