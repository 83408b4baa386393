#pragma once

#include <string>

// Splitting and normalising POSIX path strings ("/" separated). Pure string
// work: nothing here touches the file system. Each function exists for narrow
// (UTF-8 or any bytes) and wide strings with the same rules.
namespace Files {

// Every "\" becomes "/", and a separator that directly follows another is
// removed, so runs collapse to one "/".
void normalizeSeparators(std::string& path);
void normalizeSeparators(std::wstring& path);

// The text after the last "." of the whole string (not only of the last
// component); empty when there is no ".".
std::string extension(const std::string& path);
std::wstring extension(const std::wstring& path);

// The text before the last "/"; empty when there is none (so "/name" gives "").
std::string directoryOf(const std::string& path);
std::wstring directoryOf(const std::wstring& path);

// The text after the last "/"; the whole string when there is none.
std::string fileNameOf(const std::string& path);
std::wstring fileNameOf(const std::wstring& path);

// fileNameOf cut before its last "."; unchanged without a "." (".profile" gives "").
std::string baseNameOf(const std::string& path);
std::wstring baseNameOf(const std::wstring& path);

}  // namespace Files
