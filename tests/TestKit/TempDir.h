#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestKit {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it
// when the object goes away. Symbolic links inside are removed, not followed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, without a trailing "/".
  const std::string& path() const { return FPath; }
  // path() + "/" + name.
  std::string file(const std::string& name) const;
  // Writes `bytes` to path() + "/" + name (creating or truncating it); answers
  // the full path. Fails the current test when the file cannot be written.
  std::string writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

 private:
  std::string FPath;
};

}  // namespace TestKit
