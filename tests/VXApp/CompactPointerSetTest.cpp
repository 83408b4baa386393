#include "VXApp/CompactPointerSet.h"

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace CompactPointerSetTestFile {

namespace {

struct Named {
  std::string name;
};

// A hash that gives only `spread` values, so that runs of collisions, probes
// that wrap around the end and deletions in their middle all happen.
template <std::size_t spread>
struct FewHashes {
  std::size_t operator()(const std::string& name) const { return std::hash<std::string>{}(name) % spread; }
  std::size_t operator()(const Named* item) const { return (*this)(item->name); }
};

struct SameName {
  bool operator()(const Named* a, const Named* b) const { return a->name == b->name; }
  bool operator()(const std::string& name, const Named* item) const { return name == item->name; }
};

template <std::size_t spread>
void checkAgainstAMap(unsigned seed) {
  SCOPED_TRACE("spread " + std::to_string(spread) + ", seed " + std::to_string(seed));
  VXApp::CompactPointerSet<Named, FewHashes<spread>, SameName> set;
  std::map<std::string, std::unique_ptr<Named>> expected;
  std::vector<std::unique_ptr<Named>> kept;  // objects stay alive while indexed
  std::mt19937 random(seed);
  for (int step = 0; step < 20000; ++step) {
    const std::string name = "n" + std::to_string(random() % 600);
    switch (random() % 4) {
      case 0:
      case 1: {
        auto item = std::make_unique<Named>(Named{name});
        const bool inserted = set.insert(item.get());
        EXPECT_EQ(inserted, expected.count(name) == 0) << name;
        if (inserted) expected[name] = std::move(item);
        break;
      }
      case 2: {
        const auto there = expected.find(name);
        if (there == expected.end()) {
          EXPECT_FALSE(set.eraseKey(name));
          break;
        }
        // Another object of the same name is not the one in the set.
        const Named twin{name};
        EXPECT_FALSE(set.erase(&twin));
        EXPECT_TRUE(set.erase(there->second.get()));
        kept.push_back(std::move(there->second));
        expected.erase(there);
        break;
      }
      default:
        if (expected.count(name) != 0) {
          EXPECT_TRUE(set.eraseKey(name));
          expected.erase(name);
        }
        break;
    }
    ASSERT_EQ(set.size(), expected.size());
  }
  for (int n = 0; n < 600; ++n) {
    const std::string name = "n" + std::to_string(n);
    const auto there = expected.find(name);
    EXPECT_EQ(set.find(name), there != expected.end() ? there->second.get() : nullptr) << name;
  }
  set.clear();
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(set.find(std::string("n1")), nullptr);
  Named again{"n1"};
  EXPECT_TRUE(set.insert(&again));
  EXPECT_EQ(set.find(std::string("n1")), &again);
}

TEST(CompactPointerSetTest, AgreesWithAMapThroughInsertsAndErases) {
  for (unsigned seed : {1u, 2u, 3u}) {
    checkAgainstAMap<7>(seed);
    checkAgainstAMap<1000003>(seed);
  }
}

}  // namespace

}  // namespace CompactPointerSetTestFile
