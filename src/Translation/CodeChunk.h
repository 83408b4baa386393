#pragma once

#include <string>

namespace Translation {

class VariableSet;

// The Lua text that runs a code token: the Lua form of the global variables,
// then that of the caller's variables (so the table Vars holds the caller's
// own and both sets are locals), then the code and a line end.
std::string luaCodeChunk(const VariableSet& globals, const VariableSet& vars, const std::string& code);

}  // namespace Translation
