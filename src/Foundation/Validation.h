#pragma once

#include <cstddef>
#include <string>

// Syntax tests for network names and tests of fixed-size byte fields.
// Stateless; any thread; linear in the input (no backtracking matcher, so a
// long hostile text costs nothing extra).
namespace Utils {

// fullyQualified: one or more labels each followed by "." and then an optional
// run of letters ("a1.b-c.de", "host."). Otherwise one label and then any
// number of "." + letter + letters and hyphens ("localhost", "a.b-c").
// A label starts with a letter or digit and goes on with letters, digits and
// hyphens.
bool isValidHostName(const std::string& name, bool fullyQualified);
// Dotted decimal with exactly four numbers 0-255 of one to three digits;
// IPv6 as eight groups of one to four hexadecimal digits, or fewer groups
// with one "::" standing for the missing ones.
bool isValidIPAddress(const std::string& text, bool allowV4, bool allowV6);
// A decimal number 1-65535, blanks and tabs around it allowed.
bool isValidPort(const std::string& text);
// A text field: bytes 0x20-0x7F up to the first NUL, then only NULs, or with
// anyPadding only copies of the byte right after that NUL. Empty is true.
bool isPrintableText(const unsigned char* data, std::size_t length, bool anyPadding);
bool isAllZero(const char* data, std::size_t length);
bool isAllByte(const char* data, std::size_t length, char value);

}  // namespace Utils
