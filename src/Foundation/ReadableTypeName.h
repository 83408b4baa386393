#pragma once

#include <string>

namespace Utils {

// A short name for a run-time type name (what std::type_info::name gives):
// demangled, then namespaces, class/struct/enum keywords and trailing default
// template arguments removed and the standard string types shortened
// ("Utils::SingleInstance" -> "SingleInstance",
// "std::vector<std::string>" -> "vector<string>"). When the name cannot be
// reduced, the demangled text is returned unchanged. Thread-safe.
std::string readableTypeName(const std::string& typeName);

}  // namespace Utils
