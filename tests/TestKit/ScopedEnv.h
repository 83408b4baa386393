#pragma once

#include <string>

namespace TestKit {

// Sets (or, with a null value, unsets) an environment variable for the life of
// the object and restores the previous state afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string FName;
  bool FHadValue;
  std::string FOldValue;
};

}  // namespace TestKit
