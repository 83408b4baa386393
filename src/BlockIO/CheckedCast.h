#pragma once

#include <type_traits>

namespace Utils {

// Converts an integer or enumeration value to another integer type by plain
// conversion: truncated to the target's width, sign reinterpreted. It checks
// nothing at run time; the name marks the places where a width changes.
template <typename Target, typename Source>
constexpr Target checked_cast(Source value) {
  static_assert(std::is_integral_v<Target>, "checked_cast converts to an integer type");
  static_assert(std::is_integral_v<Source> || std::is_enum_v<Source>, "checked_cast converts integers and enumerations");
  return static_cast<Target>(value);
}

}  // namespace Utils
