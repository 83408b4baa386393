#pragma once

namespace Image {

// A colour accumulator for resampling: channels between 0 and 1.
struct RGBData {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;

  RGBData& operator*=(float factor) {
    red *= factor;
    green *= factor;
    blue *= factor;
    return *this;
  }
  RGBData& operator+=(const RGBData& other) {
    red += other.red;
    green += other.green;
    blue += other.blue;
    return *this;
  }
  RGBData& operator/=(float divisor) {
    red /= divisor;
    green /= divisor;
    blue /= divisor;
    return *this;
  }
};

}  // namespace Image
