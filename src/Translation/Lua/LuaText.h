#pragma once

#include <string>
#include <string_view>

// Writing outside text into Lua source so that it stays data: the only ways
// a value or a name enters generated code. Stateless; any thread.
namespace LUA {

// A Lua 5.1 name: a letter or "_" then letters, digits or "_" (ASCII), and
// not a reserved word.
bool isLuaIdentifier(std::string_view text);

// A Lua 5.1 numeral, optionally after one "-": decimal digits with at most
// one point and an optional exponent ("12", "-3.5", "1e5", ".5"), or "0x"
// and hexadecimal digits. Nothing else: no blanks, "inf", "nan" or hex
// fractions.
bool isLuaNumeral(std::string_view text);

// A numeral that Lua reads as a number whose text is again exactly this
// text ("12", "-3.5"); not "007", "1e5", "0x1F" or integers beyond double
// precision, which would come back as other text.
bool isExactLuaNumber(std::string_view text);

// Appends the text as a double-quoted Lua string literal that reads back as
// exactly these bytes: backslash and quote get a backslash, control bytes
// (NUL, CR and LF among them) and DEL are written as three-digit decimal
// escapes; other bytes, UTF-8 included, stay as they are.
void appendLuaStringLiteral(std::string& out, std::string_view text);
std::string luaStringLiteral(std::string_view text);

}  // namespace LUA
