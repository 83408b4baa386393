#include "Foundation/ReadableTypeName.h"

#include <cxxabi.h>

#include <cstdlib>

namespace Utils {

std::string readableTypeName(const std::string& typeName) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeName.c_str(), nullptr, nullptr, &status);
  std::string text = (status == 0 && demangled) ? std::string(demangled) : typeName;
  std::free(demangled);
  return text;
}

}  // namespace Utils
