#include "XML/Document.h"

#include "Foundation/File.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DocumentTestFile {

namespace {

std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Real XML written by other programs: what the root is named and one thing
// read below it.
struct SampleCase {
  const char* FLabel;
  const char* FName;
  const char* FRoot;
  const char* FFirstChild;
  const char* FAttribute;
  const char* FAttributeValue;
};

class XMLSampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(XMLSampleTest, LoadsByNameAndThroughAnOpenFile) {
  const SampleCase& c = GetParam();
  const std::string path = TestKit::samplePath(c.FName);
  TestKit::readFileBytes(path);  // fails naming the path when the sample is missing

  XML::Document byName;
  ASSERT_TRUE(byName.loadFile(path)) << byName.errorText();
  const XML::Element root = byName.rootElement();
  ASSERT_TRUE(root);
  EXPECT_EQ(root.valueStr(), c.FRoot);
  EXPECT_EQ(root.firstChildElement().valueStr(), c.FFirstChild);
  ASSERT_NE(root.attribute(c.FAttribute), nullptr);
  EXPECT_STREQ(root.attribute(c.FAttribute), c.FAttributeValue);

  Files::File file(path);
  ASSERT_TRUE(file.open(false));
  ASSERT_TRUE(file.seekTo(17));  // the document is read from its first byte all the same
  XML::Document opened;
  ASSERT_TRUE(opened.loadFile(file)) << opened.errorText();
  EXPECT_EQ(opened.toText(), byName.toText());
}

INSTANTIATE_TEST_SUITE_P(
    Samples, XMLSampleTest,
    ::testing::Values(SampleCase{"XMP", "XMP.xml", "rdf:RDF", "rdf:Description", "xmlns:rdf",
                                 "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
                      SampleCase{"GPX", "Geotag.gpx", "gpx", "trk", "creator", "Wissenbach Map3D 2.21"},
                      SampleCase{"GarminXML", "Geotag.xml", "History", "Run", "version", "1"},
                      SampleCase{"PropertyList", "PLIST-xml.plist", "plist", "dict", "version", "1.0"}),
    [](const auto& info) { return std::string(info.param.FLabel); });

TEST(XMLDocumentTest, WalksElementsByNameAndSkipsOtherNodes) {
  XML::Document document;
  ASSERT_TRUE(document.parse("<?xml version=\"1.0\"?><!-- c --><r>text<a n=\"1\"/><!-- c --><b/><a n=\"2\"/>"
                             "<a n=\"3\"/></r>"));
  const XML::Element root = document.rootElement();
  std::vector<int> seen;
  for (XML::Element a = root.firstChildElement("a"); a; a = a.nextSiblingElement("a")) seen.push_back(a.attributeInt("n"));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(root.firstChildElement().nextSiblingElement().valueStr(), "b");
  EXPECT_FALSE(root.firstChildElement("missing"));
  EXPECT_FALSE(XML::Element().firstChildElement());
}

TEST(XMLDocumentTest, AttributesReadAndWritten) {
  XML::Document document;
  XML::Element root = document.insertEndChild("Config");
  root.setAttribute("Type", "Group");
  root.setAttribute("Type", "Integer");  // set twice: one attribute, last value
  root.setAttribute("Value", -5);
  root.setAttribute("Text", "a<b & \"c\"");
  root.setAttribute("Real", "2.5x");

  XML::Document reread;
  ASSERT_TRUE(reread.parse(document.toText())) << reread.errorText();
  const XML::Element back = reread.rootElement();
  EXPECT_STREQ(back.attribute("Type"), "Integer");
  EXPECT_STREQ(back.attribute("Value"), "-5");
  EXPECT_EQ(back.attributeInt("Value"), -5);
  EXPECT_STREQ(back.attribute("Text"), "a<b & \"c\"");
  EXPECT_DOUBLE_EQ(back.attributeDouble("Real"), 2.5);
  EXPECT_EQ(back.attribute("Missing"), nullptr);
  EXPECT_EQ(back.attributeInt("Missing"), 0);
  EXPECT_EQ(back.attributeDouble("Missing"), 0.0);
  const std::string text = document.toText();
  EXPECT_EQ(text.find("Type="), text.rfind("Type=")) << text;

  XML::Element copy = root;
  copy.removeAllAttributes();
  EXPECT_FALSE(root.hasAttribute("Type"));
  copy.insertEndChild("A");
  copy.insertEndChild("B");
  copy.clear();
  EXPECT_FALSE(root.firstChildElement());
}

TEST(XMLDocumentTest, SavesByNameAndThroughAnOpenFile) {
  TestKit::TempDir dir;
  XML::Document document;
  document.addDeclaration("1.0", "UTF-8", "yes");
  XML::Element root = document.insertEndChild("Translation");
  root.setAttribute("LocalLanguageName", "Deutsch \xC3\xBC");
  root.insertEndChild("Strings").insertEndChild("String").setAttribute("ID", "Line\nBreak");

  const std::string byName = dir.file("byname.xml");
  ASSERT_TRUE(document.saveFile(byName));
  Files::File opened(dir.file("opened.xml"));
  ASSERT_TRUE(opened.create());
  ASSERT_TRUE(document.saveFile(opened));
  ASSERT_TRUE(opened.close());

  const std::string text = asText(TestKit::readFileBytes(byName));
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>", 0), 0u) << text;
  EXPECT_EQ(asText(TestKit::readFileBytes(dir.file("opened.xml"))), text);

  XML::Document back;
  ASSERT_TRUE(back.loadFile(byName)) << back.errorText();
  EXPECT_STREQ(back.rootElement().attribute("LocalLanguageName"), "Deutsch \xC3\xBC");
  EXPECT_STREQ(back.rootElement().firstChildElement("Strings").firstChildElement().attribute("ID"), "Line\nBreak");

  EXPECT_FALSE(document.saveFile(dir.file("no/such/folder.xml")));
}

TEST(XMLDocumentTest, ReadsWindowsLineEndsFromFiles) {
  TestKit::TempDir dir;
  const std::string text = "<r>\r\n<a v=\"x\"/>\r<b/>\r\n</r>\r\n";
  const std::string path = dir.writeFile("crlf.xml", std::vector<std::uint8_t>(text.begin(), text.end()));
  XML::Document document;
  ASSERT_TRUE(document.loadFile(path)) << document.errorText();
  EXPECT_EQ(document.toText().find('\r'), std::string::npos);
  EXPECT_EQ(document.rootElement().firstChildElement().nextSiblingElement().valueStr(), "b");
}

struct BadCase {
  const char* FName;
  std::string FText;
};

class XMLBadDocumentTest : public ::testing::TestWithParam<BadCase> {};

// A failed load leaves no content behind, even after a good one.
TEST_P(XMLBadDocumentTest, GivesFalseAndAnEmptyDocument) {
  TestKit::TempDir dir;
  const std::string& text = GetParam().FText;
  const std::string path = dir.writeFile("bad.xml", std::vector<std::uint8_t>(text.begin(), text.end()));
  XML::Document document;
  ASSERT_TRUE(document.parse("<old/>"));
  EXPECT_FALSE(document.loadFile(path));
  EXPECT_FALSE(document.errorText().empty());
  EXPECT_FALSE(document.rootElement());
  EXPECT_TRUE(document.toText().empty());
}

std::string nestedElements(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a x=\"/>\">";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

INSTANTIATE_TEST_SUITE_P(Cases, XMLBadDocumentTest,
                         ::testing::Values(BadCase{"Empty", ""}, BadCase{"Blank", "  \n"},
                                           BadCase{"CommentOnly", "<!-- nothing -->"},
                                           BadCase{"DeclarationOnly", "<?xml version=\"1.0\"?>"},
                                           BadCase{"Unclosed", "<a><b></b>"},
                                           BadCase{"Crossed", "<a><b></a></b>"},
                                           BadCase{"BadAttribute", "<a x=\"1></a>"},
                                           BadCase{"NulInside", std::string("<a>\0</a>", 8)},
                                           BadCase{"Binary", "\x89PNG\r\n\x1a\n"},
                                           BadCase{"NestedTooDeeply", nestedElements(XML::Document::maxNesting + 1)},
                                           BadCase{"NestedFarTooDeeply", nestedElements(200000)}),
                         [](const auto& info) { return std::string(info.param.FName); });

// Only element nesting counts: comments, CDATA, declarations and empty
// elements do not.
TEST(XMLDocumentTest, AcceptsTheDeepestAllowedNesting) {
  XML::Document document;
  EXPECT_TRUE(document.parse(nestedElements(XML::Document::maxNesting))) << document.errorText();
  std::string text = "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"r.dtd\"><r>";
  for (int i = 0; i < 2 * XML::Document::maxNesting; ++i) text += "<e/><!-- <a> --><![CDATA[<a>]]>";
  EXPECT_TRUE(document.parse(text + "</r>")) << document.errorText();
}

TEST(XMLDocumentTest, MissingFileGivesFalse) {
  TestKit::TempDir dir;
  XML::Document document;
  EXPECT_FALSE(document.loadFile(dir.file("absent.xml")));
  EXPECT_FALSE(document.loadFile(dir.file("absent.xml"), 7));
  EXPECT_FALSE(document.parse("<a/>", 7));  // not an encoding
}

}  // namespace

}  // namespace DocumentTestFile
