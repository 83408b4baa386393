#include "FileInfo/Video/VideoFixtures.h"

#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <utility>

namespace VideoFixtures {

Facts factsOf(const std::string& file) {
  TestKit::FactTable table = TestKit::readFactTable("video/expected.tsv");
  EXPECT_TRUE(table.count(file) != 0) << "no facts for " << file << " in video/expected.tsv";
  return std::move(table[file]);
}

std::string fact(const Facts& facts, const std::string& name) {
  const auto it = facts.find(name);
  if (it == facts.end() || it->second == "N/A") return "";
  return it->second;
}

}  // namespace VideoFixtures
