#pragma once

#include <string>
#include <vector>

// The file dialogs' filter for disk images. The toolkit's patterns are
// case-sensitive, so each extension gets a pattern for any case of it
// ("*.[iI][mM][gG]"); the first extension also comes plain ("*.img"), the
// form a save dialog appends to a name typed without one.

// img dd raw bin iso dmg, lower case.
const std::vector<std::string>& diskImageExtensions();
// "img" -> "*.[iI][mM][gG]"; characters other than letters stay as they are.
std::string anyCasePattern(const std::string& extension);
// "<imageFiles> (*.img, *.dd, ...)|*.img;*.[iI][mM][gG];...|<allFiles> (*)|*"
std::wstring diskImageWildcard(const std::wstring& imageFiles, const std::wstring& allFiles);
