#pragma once

#include "Foundation/RegexMatch.h"

#include <string>

struct real_pcre;  // PCRE's compiled pattern; only Regex.cpp sees its definition

namespace Regex {

// Owner of one compiled PCRE pattern with two options. Not thread-safe; each
// object is used by one thread at a time. Nothing is thrown or logged: a pattern
// that does not compile leaves isValid false and the error fields set.
class Regex {
public:
  // The empty pattern, case-insensitive, without UTF-8: matches everywhere.
  Regex();
  Regex(const std::string& pattern, bool caseSensitive, bool utf8);
  // Copies compile the source's pattern anew; no compiled state is shared.
  Regex(const Regex& other);
  Regex& operator=(const Regex& other);
  ~Regex();

  // Replaces the pattern, releasing the previous compiled form first.
  [[nodiscard]] bool compile(const std::string& pattern, bool caseSensitive, bool utf8);
  bool isValid() const { return FCompiled != nullptr; }

  // Finds the first match anywhere in text (anchoring comes only from the
  // pattern). Answers false for no match or a failed search; answers true with
  // result.matched() false when more than 99 groups took part.
  [[nodiscard]] bool match(const std::string& text, Match& result) const;

  const std::string& pattern() const { return FPattern; }
  const std::string& errorText() const { return FErrorText; }
  int errorOffset() const { return FErrorOffset; }
  int errorCode() const { return FErrorCode; }

private:
  void release();

  std::string FErrorText;
  int FErrorOffset = 0;
  int FErrorCode = 0;
  std::string FPattern;
  bool FCaseSensitive = false;
  bool FUtf8 = false;
  real_pcre* FCompiled = nullptr;
};

}  // namespace Regex
