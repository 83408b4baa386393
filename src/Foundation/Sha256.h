#pragma once

#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Utils {

// SHA-256 over bytes given in pieces (nettle's).
class Sha256 {
 public:
  Sha256() { sha256_init(&FContext); }
  void add(const void* data, std::size_t length);
  // The digest as 64 lower-case hexadecimal digits; the sum starts again.
  std::string hexDigest();
  // The digest's 32 bytes; the sum starts again.
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest();

 private:
  sha256_ctx FContext;
};

// MD5 and SHA-1 the same way: forensic tools still compare files by them.
class Md5 {
 public:
  Md5() { md5_init(&FContext); }
  void add(const void* data, std::size_t length);
  // 32 lower-case hexadecimal digits; the sum starts again.
  std::string hexDigest();

 private:
  md5_ctx FContext;
};

class Sha1 {
 public:
  Sha1() { sha1_init(&FContext); }
  void add(const void* data, std::size_t length);
  // 40 lower-case hexadecimal digits; the sum starts again.
  std::string hexDigest();

 private:
  sha1_ctx FContext;
};

}  // namespace Utils
