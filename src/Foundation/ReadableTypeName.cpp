#include "Foundation/ReadableTypeName.h"

#include "Foundation/CPPTypeName.h"

#include <cxxabi.h>

#include <cstdlib>

namespace Utils {

std::string readableTypeName(const std::string& typeName) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeName.c_str(), nullptr, nullptr, &status);
  const std::string text = (status == 0 && demangled) ? std::string(demangled) : typeName;
  std::free(demangled);
  return CPPTypeName(text).reducedName();
}

}  // namespace Utils
