#include "VXApp/TextDigestSet.h"

#include <gtest/gtest.h>

#include <string>

namespace TextDigestSetTestFile {

namespace {

// The save's given destinations: every path once, a second time refused,
// across the table's growths and after a clear.
TEST(TextDigestSetTest, TakesEachTextOnceAcrossGrowth) {
  VXApp::TextDigestSet set;
  constexpr int count = 20000;
  const auto path = [](int i) {
    return "/media/saved/Album " + std::to_string(i / 1000) + "/Photo " + std::to_string(i) + ".jpg";
  };
  for (int i = 0; i < count; ++i) ASSERT_TRUE(set.insert(path(i))) << path(i);
  EXPECT_EQ(set.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) ASSERT_FALSE(set.insert(path(i))) << path(i);
  EXPECT_EQ(set.size(), static_cast<std::size_t>(count));
  // Texts that differ only in a byte, or in length, are different texts.
  EXPECT_TRUE(set.insert(""));
  EXPECT_FALSE(set.insert(""));
  EXPECT_TRUE(set.insert(std::string(1, '\0')));
  EXPECT_TRUE(set.insert(path(1) + " "));

  set.clear();
  EXPECT_EQ(set.size(), 0u);
  EXPECT_TRUE(set.insert(path(1)));
}

}  // namespace

}  // namespace TextDigestSetTestFile
