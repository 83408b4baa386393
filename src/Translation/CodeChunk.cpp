#include "Translation/CodeChunk.h"

#include "Translation/VariableSet.h"

#include <sstream>

namespace Translation {

std::string luaCodeChunk(const VariableSet& globals, const VariableSet& vars, const std::string& code) {
  std::ostringstream out;
  globals.writeLua(out);
  vars.writeLua(out);
  out << code << '\n';
  return out.str();
}

}  // namespace Translation
