#pragma once

#include "Image/WxPicture/WxPicture.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace ImageTests {

// Keeps what a decoder delivers: the size and the rows, top first, RGB.
class RecordingSink : public Image::WxPicture::PictureSink {
public:
  bool begin(std::uint32_t width, std::uint32_t height) override {
    FWidth = width;
    FHeight = height;
    FRgb.clear();
    return true;
  }
  bool row(std::uint32_t y, const std::uint8_t* rgb) override {
    EXPECT_EQ(FRgb.size(), std::size_t{y} * FWidth * 3) << "rows out of order";
    FRgb.insert(FRgb.end(), rgb, rgb + std::size_t{FWidth} * 3);
    return true;
  }
  std::uint32_t FWidth = 0;
  std::uint32_t FHeight = 0;
  std::vector<std::uint8_t> FRgb;
};

struct ReferencePixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;  // top row first
};

// A binary PPM of maximum value 255, as `convert ... -depth 8 ppm:` writes it.
inline ReferencePixels readReference(const std::string& path) {
  const auto bytes = TestKit::readFileBytes(path);
  ReferencePixels ppm;
  const std::string text(bytes.begin(), bytes.end());
  std::size_t pos = 0;
  auto token = [&] {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    return text.substr(start, pos - start);
  };
  EXPECT_EQ(token(), "P6") << path;
  ppm.width = static_cast<std::uint32_t>(std::stoul(token()));
  ppm.height = static_cast<std::uint32_t>(std::stoul(token()));
  EXPECT_EQ(token(), "255") << path;
  ppm.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos) + 1, bytes.end());
  EXPECT_EQ(ppm.rgb.size(), std::size_t{ppm.width} * ppm.height * 3) << path;
  return ppm;
}

inline void expectPixels(const RecordingSink& sink, const ReferencePixels& reference, int tolerance) {
  ASSERT_EQ(sink.FWidth, reference.width);
  ASSERT_EQ(sink.FHeight, reference.height);
  ASSERT_EQ(sink.FRgb.size(), reference.rgb.size());
  int worst = 0;
  std::size_t worstAt = 0;
  for (std::size_t i = 0; i < reference.rgb.size(); ++i) {
    const int difference = std::abs(int{sink.FRgb[i]} - int{reference.rgb[i]});
    if (difference > worst) {
      worst = difference;
      worstAt = i;
    }
  }
  EXPECT_LE(worst, tolerance) << "pixel " << (worstAt / 3) % reference.width << ","
                              << worstAt / 3 / reference.width;
}

}  // namespace ImageTests
