#include "Foundation/Sha256.h"

#include <cstdint>

namespace Utils {

void Sha256::add(const void* data, std::size_t length) {
  sha256_update(&FContext, length, static_cast<const std::uint8_t*>(data));
}

std::string Sha256::hexDigest() {
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&FContext, sizeof digest, digest);
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

}  // namespace Utils
