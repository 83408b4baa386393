#pragma once

#include <string>
#include <vector>

namespace Regex {

class Regex;

// The result of one search: element 0 of the substrings is the whole match,
// element i the text of capture group i (empty when the group took no part).
class Match {
public:
  Match() = default;

  bool matched() const { return FMatched; }
  const std::vector<std::string>& substrings() const { return FSubstrings; }
  // 0 after a match and when the text holds no match; PCRE's negative result
  // code after any other failure of the search (bad UTF-8, limits).
  int errorCode() const { return FErrorCode; }

private:
  friend class Regex;

  std::vector<std::string> FSubstrings;
  bool FMatched = false;
  int FErrorCode = 0;
};

}  // namespace Regex
