#include "FileInfo/Video/VideoFixtures.h"

#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace VideoFixtures {

Facts factsOf(const std::string& file) {
  Facts facts;
  const std::string path = TestKit::fixturePath("video/expected.tsv");
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, key, value;
    std::getline(fields, name, '\t');
    std::getline(fields, key, '\t');
    std::getline(fields, value);
    if (name == file) facts[key] = value;
  }
  EXPECT_FALSE(facts.empty()) << "no facts for " << file << " in " << path;
  return facts;
}

std::string fact(const Facts& facts, const std::string& name) {
  const auto it = facts.find(name);
  if (it == facts.end() || it->second == "N/A") return "";
  return it->second;
}

}  // namespace VideoFixtures
