#include "TestKit/Fixtures.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace TestKit {

std::string samplePath(const std::string& name) { return std::string(VX5_SAMPLES_DIR) + "/" + name; }

std::string fixturePath(const std::string& name) { return std::string(VX5_FIXTURES_DIR) + "/" + name; }

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Thrown, not answered empty: callers index the bytes they asked for, and
  // the test must end here, naming the file, rather than crash further on.
  if (!in.good()) throw std::runtime_error("cannot read " + path);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return bytes;
}

}  // namespace TestKit
