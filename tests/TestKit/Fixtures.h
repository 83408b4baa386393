#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestKit {

// Path of a file in the shared real-world samples folder.
std::string samplePath(const std::string& name);
// Path of a file in the project's own tests/fixtures folder.
std::string fixturePath(const std::string& name);
// Whole file as bytes. Throws std::runtime_error naming the path when it
// cannot be read; the test that asked fails with that text.
std::vector<std::uint8_t> readFileBytes(const std::string& path);

}  // namespace TestKit
