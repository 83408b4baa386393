#pragma once

#include <string>
#include <vector>

namespace DiscRec {

// The elements of a path on the disc, cut at every '/': empty elements kept
// (a leading '/' gives an empty first one), and "" gives one empty element.
inline std::vector<std::string> splitDiscPath(const std::string& path) {
  std::vector<std::string> pieces;
  std::string::size_type start = 0;
  while (true) {
    const auto slash = path.find('/', start);
    if (slash == std::string::npos) {
      pieces.push_back(path.substr(start));
      return pieces;
    }
    pieces.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

}  // namespace DiscRec
