#include "Foundation/Sha256.h"

#include <cstdint>

namespace Utils {

namespace {

std::string hexOfDigest(const std::uint8_t* digest, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += digits[digest[i] >> 4];
    text += digits[digest[i] & 15];
  }
  return text;
}

}  // namespace

void Sha256::add(const void* data, std::size_t length) {
  sha256_update(&FContext, length, static_cast<const std::uint8_t*>(data));
}

std::string Sha256::hexDigest() {
  const std::array<std::uint8_t, SHA256_DIGEST_SIZE> bytes = digest();
  return hexOfDigest(bytes.data(), bytes.size());
}

std::array<std::uint8_t, SHA256_DIGEST_SIZE> Sha256::digest() {
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> bytes;
  sha256_digest(&FContext, bytes.size(), bytes.data());
  return bytes;
}

void Md5::add(const void* data, std::size_t length) {
  md5_update(&FContext, length, static_cast<const std::uint8_t*>(data));
}

std::string Md5::hexDigest() {
  std::uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&FContext, sizeof digest, digest);
  return hexOfDigest(digest, sizeof digest);
}

void Sha1::add(const void* data, std::size_t length) {
  sha1_update(&FContext, length, static_cast<const std::uint8_t*>(data));
}

std::string Sha1::hexDigest() {
  std::uint8_t digest[SHA1_DIGEST_SIZE];
  sha1_digest(&FContext, sizeof digest, digest);
  return hexOfDigest(digest, sizeof digest);
}

}  // namespace Utils
