#pragma once

namespace Utils {

// Shannon entropy of the byte values in data[0, length), in bits per byte:
// 0 for one repeated value (or no data), 8 when all 256 values occur equally
// often. Reads only.
double byteEntropy(const unsigned char* data, unsigned long length);

}  // namespace Utils
