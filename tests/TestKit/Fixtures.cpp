#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace TestKit {

std::string samplePath(const std::string& name) { return std::string(VX5_SAMPLES_DIR) + "/" + name; }

std::string fixturePath(const std::string& name) { return std::string(VX5_FIXTURES_DIR) + "/" + name; }

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace TestKit
