#include "TestKit/ScopedEnv.h"

#include <stdlib.h>

#include <cstdlib>

namespace TestKit {

ScopedEnv::ScopedEnv(const char* name, const char* value) : FName(name) {
  const char* old = std::getenv(name);
  FHadValue = old != nullptr;
  if (FHadValue) FOldValue = old;
  if (value != nullptr) ::setenv(name, value, 1);
  else ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (FHadValue) ::setenv(FName.c_str(), FOldValue.c_str(), 1);
  else ::unsetenv(FName.c_str());
}

}  // namespace TestKit
