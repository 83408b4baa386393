#include "TestKit/TempDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

namespace TestKit {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vx5test.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed for " << pattern;
  FPath = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(FPath, ignored);
}

std::string TempDir::file(const std::string& name) const { return FPath + "/" + name; }

std::string TempDir::writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  const std::string full = file(name);
  std::FILE* f = std::fopen(full.c_str(), "wb");
  if (f == nullptr) {
    ADD_FAILURE() << "cannot create " << full;
    return full;
  }
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
    ADD_FAILURE() << "cannot write " << full;
  std::fclose(f);
  return full;
}

}  // namespace TestKit
