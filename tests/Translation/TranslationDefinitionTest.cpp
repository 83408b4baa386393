// The collection of requested string IDs and its "lng.def" form.

#include "Translation/TranslationDefinition.h"

#include "XML/Document.h"

#include <gtest/gtest.h>

namespace TranslationDefinitionTestFile {

namespace {

using Vars = std::set<std::string>;

struct ReadCase {
  const char* FName;
  const char* FDocument;
  bool FResult;
  std::map<std::string, Vars> FExpected;  // after reading into {"A": y, z}
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.FName; }

class DefinitionReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DefinitionReadTest, MergesIntoTheCollection) {
  const ReadCase& c = GetParam();
  Translation::TranslationDefinition definitions;
  *definitions.create("A") << "y" << std::string("z");
  XML::Document document;
  ASSERT_TRUE(document.parse(c.FDocument)) << document.errorText();
  EXPECT_EQ(definitions.readFromXML(document.rootElement()), c.FResult);
  std::map<std::string, Vars> actual;
  for (const auto& [id, definition] : definitions.definitions()) {
    EXPECT_EQ(definition->id(), id);
    actual[id] = definition->vars();
  }
  EXPECT_EQ(actual, c.FExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DefinitionReadTest,
    ::testing::Values(
        ReadCase{"OtherRoot", "<TranslationSamples><String ID=\"B\"/></TranslationSamples>", false, {{"A", {"y", "z"}}}},
        ReadCase{"MergesVariables",
                 "<TranslationDefinition><String ID=\"A\"><Variable Name=\"x\"/><Variable Name=\"y\"/></String>"
                 "</TranslationDefinition>",
                 true, {{"A", {"x", "y", "z"}}}},
        ReadCase{"SameIDTwice",
                 "<TranslationDefinition><String ID=\"B\"><Variable Name=\"p\"/></String><Other/>"
                 "<String ID=\"B\"><Variable Name=\"q\"/><Variable/><Variable Name=\"p\"/></String>"
                 "</TranslationDefinition>",
                 true, {{"A", {"y", "z"}}, {"B", {"p", "q"}}}},
        ReadCase{"StringWithoutID",
                 "<TranslationDefinition><String ID=\"C\"/><String><Variable Name=\"v\"/></String>"
                 "<String ID=\"D\"/></TranslationDefinition>",
                 false, {{"A", {"y", "z"}}, {"C", {}}}}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(TranslationDefinitionTest, WritesIDsAndNamesInByteOrder) {
  Translation::TranslationDefinition definitions;
  ASSERT_NE(definitions.create("b"), nullptr);
  *definitions.create("a") << "z" << "x" << "z";
  EXPECT_EQ(definitions.create("a"), nullptr);
  XML::Document document;
  XML::Element root = document.insertEndChild("TranslationDefinition");
  EXPECT_TRUE(definitions.writeToXML(root));
  EXPECT_EQ(document.toText(),
            "<TranslationDefinition>\n"
            "    <String ID=\"a\">\n"
            "        <Variable Name=\"x\" />\n"
            "        <Variable Name=\"z\" />\n"
            "    </String>\n"
            "    <String ID=\"b\" />\n"
            "</TranslationDefinition>\n");

  definitions.remove("a");
  definitions.remove("missing");
  EXPECT_FALSE(definitions.has("a"));
  EXPECT_EQ(definitions.get("a"), nullptr);

  Translation::TranslationDefinition none;
  XML::Document empty;
  XML::Element emptyRoot = empty.insertEndChild("TranslationDefinition");
  EXPECT_TRUE(none.writeToXML(emptyRoot));
  EXPECT_FALSE(emptyRoot.firstChildElement());
}

}  // namespace

}  // namespace TranslationDefinitionTestFile
