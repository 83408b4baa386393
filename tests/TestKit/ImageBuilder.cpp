#include "TestKit/ImageBuilder.h"

#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace TestKit {

ImageBuilder::ImageBuilder(std::vector<std::uint8_t> bytes, std::uint32_t blockSize)
    : FBytes(std::move(bytes)), FBlockSize(blockSize) {}

ImageBuilder::ImageBuilder(std::uint64_t size, std::uint64_t seed, std::uint32_t blockSize)
    : FBytes(size), FBlockSize(blockSize) {
  std::mt19937_64 random(seed);
  for (std::size_t i = 0; i < FBytes.size(); i += 8) {
    const std::uint64_t word = random();
    for (std::size_t k = 0; k < 8 && i + k < FBytes.size(); ++k) FBytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
  }
}

ImageBuilder ImageBuilder::zeros(std::uint64_t size, std::uint32_t blockSize) {
  return ImageBuilder(std::vector<std::uint8_t>(size, 0), blockSize);
}

ImageBuilder ImageBuilder::fromBytes(std::vector<std::uint8_t> bytes, std::uint32_t blockSize) {
  return ImageBuilder(std::move(bytes), blockSize);
}

std::uint64_t ImageBuilder::place(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (offset > FBytes.size() || bytes.size() > FBytes.size() - offset) {
    ADD_FAILURE() << bytes.size() << " bytes at " << offset << " do not fit an image of " << FBytes.size();
    return offset;
  }
  std::copy(bytes.begin(), bytes.end(), FBytes.begin() + static_cast<std::ptrdiff_t>(offset));
  return offset + bytes.size();
}

std::uint64_t ImageBuilder::place(std::uint64_t offset, const std::string& text) {
  return place(offset, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::vector<std::uint8_t> ImageBuilder::placeSample(std::uint64_t offset, const std::string& sample) {
  std::vector<std::uint8_t> bytes = readFileBytes(samplePath(sample));
  EXPECT_FALSE(bytes.empty()) << sample;
  place(offset, bytes);
  return bytes;
}

std::vector<std::uint8_t> ImageBuilder::slice(std::uint64_t begin, std::uint64_t end) const {
  end = std::min<std::uint64_t>(end, FBytes.size());
  if (begin >= end) return {};
  return {FBytes.begin() + static_cast<std::ptrdiff_t>(begin), FBytes.begin() + static_cast<std::ptrdiff_t>(end)};
}

std::vector<std::uint8_t> ImageBuilder::bytesOf(const FoundFile& file) const {
  std::vector<std::uint8_t> out;
  for (const auto& [begin, end] : file.extents) {
    const std::vector<std::uint8_t> piece = slice(begin, end);
    out.insert(out.end(), piece.begin(), piece.end());
  }
  return out;
}

}  // namespace TestKit
