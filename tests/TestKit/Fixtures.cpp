#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include "VX5BuildPaths.h"

namespace TestKit {

std::string samplePath(const std::string& name) { return std::string(VX5_SAMPLES_DIR) + "/" + name; }

std::string fixturePath(const std::string& name) { return std::string(VX5_FIXTURES_DIR) + "/" + name; }

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // Thrown, not answered empty: callers index the bytes they asked for, and
  // the test must end here, naming the file, rather than crash further on.
  if (!in.good()) throw std::runtime_error("cannot read " + path);
  // In one read where the size is known: card images of hundreds of MiB
  // took seconds byte by byte.
  const std::streamoff size = in.tellg();
  if (size > 0) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    if (in.gcount() != size) throw std::runtime_error("cannot read " + path);
    return bytes;
  }
  in.seekg(0);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return bytes;
}

FactTable readFactTable(const std::string& fixture) {
  FactTable facts;
  const std::string path = fixturePath(fixture);
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string file, fact, value;
    std::getline(fields, file, '\t');
    std::getline(fields, fact, '\t');
    std::getline(fields, value);
    facts[file][fact] = value;
  }
  return facts;
}

}  // namespace TestKit
