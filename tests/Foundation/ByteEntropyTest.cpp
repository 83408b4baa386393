#include "Foundation/ByteEntropy.h"

#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace ByteEntropyTestFile {

namespace {

std::vector<unsigned char> repeat(std::initializer_list<unsigned char> pattern, std::size_t times) {
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i < times; ++i) bytes.insert(bytes.end(), pattern);
  return bytes;
}

// A gzip stream (the .gz format) of data, made with zlib at its best level.
std::vector<unsigned char> gzip(const std::vector<std::uint8_t>& data) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<unsigned char> out(deflateBound(&stream, data.size()));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

double entropyOf(const std::vector<unsigned char>& bytes) { return Utils::byteEntropy(bytes.data(), bytes.size()); }

}  // namespace

TEST(ByteEntropyTest, KnownDistributions) {
  std::vector<unsigned char> everyValue;
  for (int i = 0; i < 256; ++i) everyValue.push_back(static_cast<unsigned char>(i));
  struct Row { const char* name; std::vector<unsigned char> bytes; double want; };
  const Row rows[] = {
      {"Empty", {}, 0.0},
      {"AllZero", std::vector<unsigned char>(4096, 0), 0.0},
      {"OneRepeatedValue", std::vector<unsigned char>(1000, 0xE5), 0.0},
      {"EveryValueOnce", everyValue, 8.0},
      {"TwoValuesEqually", repeat({0x00, 0xFF}, 500), 1.0},
      {"FourValuesEqually", repeat({1, 2, 3, 4}, 10), 2.0},
      {"ThreeToOne", {0, 0, 0, 1}, 0.811278},
  };
  for (const auto& r : rows) {
    const double h = entropyOf(r.bytes);
    EXPECT_NEAR(h, r.want, 5e-7) << r.name;
    EXPECT_FALSE(std::signbit(h)) << r.name;
  }
  std::vector<unsigned char> uniformLarge;
  for (int i = 0; i < 256 * 64; ++i) uniformLarge.push_back(static_cast<unsigned char>(i * 7));
  EXPECT_DOUBLE_EQ(entropyOf(uniformLarge), 8.0);
}

TEST(ByteEntropyTest, GzipStreamOfARealFileLooksAlmostRandom) {
  const auto text = TestKit::readFileBytes(TestKit::samplePath("PostScript.eps"));
  ASSERT_GT(text.size(), 8000u);
  const std::vector<unsigned char> source(text.begin(), text.end());
  const auto packed = gzip(text);
  ASSERT_GT(packed.size(), 2000u);
  ASSERT_EQ(packed[0], 0x1F);
  ASSERT_EQ(packed[1], 0x8B);

  const double plain = entropyOf(source);
  const double compressed = entropyOf(packed);
  EXPECT_GT(plain, 4.0);  // text: a few dozen letters in use
  EXPECT_LT(plain, 6.5);
  EXPECT_GT(compressed, 7.8);  // a few KiB of deflate data: close to 8, not exactly
  EXPECT_LE(compressed, 8.0);
}

}  // namespace ByteEntropyTestFile
