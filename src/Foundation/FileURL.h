#pragma once

#include <string>

// file:// addresses for local files, so that texts can hand the desktop's
// opener a folder of ours whatever characters its name holds. Pure string
// work: nothing here touches the file system.
namespace Files {

// Every byte except the unreserved ones (A-Z a-z 0-9 - . _ ~) and "/" becomes
// "%" and two upper-case hex digits; UTF-8 names are encoded byte by byte.
std::string percentEncodePath(const std::string& path);

// "file://" + the encoded path. Empty for a path that is not absolute (a
// relative one would read as a host name).
std::string fileURL(const std::string& absolutePath);

}  // namespace Files
