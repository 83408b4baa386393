#include "Translation/Translation.h"

#include "FakeManager.h"

#include <gtest/gtest.h>

#include <string>

namespace TranslationExpandTestFile {

using Translation::VariableSet;
using TranslationTestKit::FakeManager;

namespace {

TEST(TranslationExpandTest, SelfReferenceEndsWithRecursionError1) {
  FakeManager manager;
  Translation::Translation& en = manager.add("en");
  ASSERT_TRUE(en.setEntry("A", "x$[A]y"));
  ASSERT_TRUE(en.setEntry("P", "$[Q]"));
  ASSERT_TRUE(en.setEntry("Q", "$[P]"));
  const VariableSet vars;
  for (int round = 0; round < 2; ++round) {  // the call stack is empty again after each request
    EXPECT_EQ(en.expand("A", vars), "x[RECURSION ERROR #1]y");
    EXPECT_EQ(en.expand("P", vars), "[RECURSION ERROR #1]");
    EXPECT_EQ(en.expand("Q", vars), "[RECURSION ERROR #1]");
  }
}

// At most 51 expansions run inside each other in one translation.
TEST(TranslationExpandTest, ChainsOf51ExpandAndOf52Stop) {
  FakeManager manager;
  Translation::Translation& en = manager.add("en");
  const auto chain = [&en](int length) {
    const std::string prefix = "C" + std::to_string(length) + "_";
    for (int i = 1; i < length; ++i)
      EXPECT_TRUE(en.setEntry(prefix + std::to_string(i), std::to_string(i) + "-$[" + prefix + std::to_string(i + 1) + "]"));
    EXPECT_TRUE(en.setEntry(prefix + std::to_string(length), "end"));
    return prefix + "1";
  };
  std::string expected51;
  for (int i = 1; i < 51; ++i) expected51 += std::to_string(i) + "-";
  const VariableSet vars;
  EXPECT_EQ(en.expand(chain(51), vars), expected51 + "end");
  EXPECT_EQ(en.expand(chain(52), vars), expected51 + "51-[RECURSION ERROR #2]");
  EXPECT_EQ(en.expand(chain(51), vars), expected51 + "end");
}

TEST(TranslationExpandTest, MissingStringsAndTheFallbackChain) {
  FakeManager manager;
  Translation::Translation& br = manager.load(TranslationTestKit::languageFile("pt/br", {{"Own", "own"}}));
  manager.load(TranslationTestKit::languageFile("pt", {{"Inner", "pt-inner"}, {"Outer", "[$[Inner]]"}}));
  manager.load(TranslationTestKit::languageFile("en", {{"Foo", "english foo"}}));
  ASSERT_EQ(br.info().ParentID, "pt");
  ASSERT_TRUE(br.setEntry("Inner", "br-inner"));
  manager.FChain = {"pt/br", "pt", "en"};
  const VariableSet vars;

  // The parent answers without the fallback chain, and the references inside
  // its strings expand in the parent.
  EXPECT_EQ(br.expand("Outer", vars), "[pt-inner]");
  EXPECT_TRUE(br.hasEntry("Outer"));
  EXPECT_FALSE(br.hasOwnEntry("Outer"));
  EXPECT_EQ(br.expand("Foo", vars), "[UDS:Foo]");

  manager.FUseFallbackChain = true;
  EXPECT_EQ(br.expand("Foo", vars), "english foo");
  EXPECT_EQ(br.expand("Nowhere", vars), "[UDS:Nowhere]");

  manager.FChain = {"pt/br", "xx", "yy"};  // only languages that are not loaded
  EXPECT_EQ(br.expand("Foo", vars), "[UDS:Foo]");
}

TEST(TranslationExpandTest, ParentCycleEndsAsNotFound) {
  FakeManager manager;
  Translation::Translation& a = manager.add("a", "b");
  Translation::Translation& b = manager.add("b", "a");
  Translation::Translation& self = manager.add("s", "s");
  ASSERT_TRUE(b.setEntry("InB", "from b"));
  const VariableSet vars;
  EXPECT_EQ(a.expand("InB", vars), "from b");
  EXPECT_FALSE(a.hasEntry("Nowhere"));
  EXPECT_EQ(a.getEntry("Nowhere"), nullptr);
  EXPECT_EQ(a.expand("Nowhere", vars), "[UDS:Nowhere]");
  EXPECT_EQ(self.expand("Nowhere", vars), "[UDS:Nowhere]");
  EXPECT_EQ(self.parent(), &self);
}

TEST(TranslationExpandTest, EveryRequestIsRecorded) {
  FakeManager manager;
  Translation::Translation& en = manager.add("en");
  ASSERT_TRUE(en.setEntry("A", "$[B]$[Missing]$[A]"));
  ASSERT_TRUE(en.setEntry("B", "b"));
  en.expand("A", VariableSet());
  // The self-reference stops before it is recorded.
  EXPECT_EQ(manager.FUsage, (std::vector<std::string>{"A", "B", "Missing"}));
}

TEST(TranslationExpandTest, RemovedEntryIsMissing) {
  FakeManager manager;
  Translation::Translation& en = manager.add("en");
  ASSERT_TRUE(en.setEntry("A", "a"));
  en.removeEntry("A");
  en.removeEntry("NeverThere");
  EXPECT_EQ(en.expand("A", VariableSet()), "[UDS:A]");
}

}  // namespace

}  // namespace TranslationExpandTestFile
