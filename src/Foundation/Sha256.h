#pragma once

#include <nettle/sha2.h>

#include <cstddef>
#include <string>

namespace Utils {

// SHA-256 over bytes given in pieces (nettle's).
class Sha256 {
 public:
  Sha256() { sha256_init(&FContext); }
  void add(const void* data, std::size_t length);
  // The digest as 64 lower-case hexadecimal digits; the sum starts again.
  std::string hexDigest();

 private:
  sha256_ctx FContext;
};

}  // namespace Utils
