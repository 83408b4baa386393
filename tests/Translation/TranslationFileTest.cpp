#include "Translation/Translation.h"

#include "FakeManager.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"
#include "XML/Document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TranslationFileTestFile {

using TranslationTestKit::FakeManager;

namespace {

std::string rootAttributes(const std::string& language, const std::string& country, const std::string& locale,
                           const std::string& extra = std::string()) {
  return "ISOLanguageID=\"" + language + "\" ISOCountryID=\"" + country +
         "\" EnglishLanguageName=\"German\" EnglishCountryName=\"\" LocalLanguageName=\"Deutsch\""
         " LocalCountryName=\"\" WindowsLocaleID=\"" +
         locale + "\"" + extra;
}

std::string document(const std::string& attributes, const std::string& body = "<Strings/>",
                     const std::string& rootName = "Translation") {
  return "<" + rootName + " " + attributes + ">" + body + "</" + rootName + ">";
}

bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

struct FileCase {
  const char* FName;
  std::string FText;
  bool FLoads;
  const char* FID;
  const char* FParentID;
  std::uint32_t FLocale;
  const char* FLogged;  // part of a message, "" for none
};

class TranslationFileTest : public ::testing::TestWithParam<FileCase> {};

// A rejected file leaves the translation with its previous description and
// strings.
TEST_P(TranslationFileTest, ReadsOrRejectsTheFile) {
  const FileCase& c = GetParam();
  FakeManager manager;
  Translation::Translation translation(manager);
  XML::Document previous;
  ASSERT_TRUE(previous.parse(document(rootAttributes("xx", "", "1"), "<Strings><String ID=\"Old\" Value=\"old\"/></Strings>")));
  ASSERT_TRUE(translation.loadFromXML(previous.rootElement()));

  TestKit::LogCapture log;
  XML::Document file;
  ASSERT_TRUE(file.parse(c.FText)) << file.errorText();
  EXPECT_EQ(translation.loadFromXML(file.rootElement()), c.FLoads);
  if (*c.FLogged) {
    EXPECT_TRUE(anyContains(log.messages(), c.FLogged)) << c.FLogged;
  }
  if (c.FLoads) {
    EXPECT_EQ(translation.info().ID, c.FID);
    EXPECT_EQ(translation.info().ParentID, c.FParentID);
    EXPECT_EQ(translation.info().WindowsLocaleID, c.FLocale);
    EXPECT_FALSE(translation.hasOwnEntry("Old"));
  } else {
    EXPECT_EQ(translation.info().ID, "xx");
    EXPECT_EQ(translation.expand("Old", Translation::VariableSet()), "old");
  }
}

const std::string kStrings = "<Strings><String ID=\"A\" Value=\"a\"/><String ID=\"B\" Value=\"b\"/></Strings>";

INSTANTIATE_TEST_SUITE_P(
    Files, TranslationFileTest,
    ::testing::Values(
        FileCase{"CountryGivesParent", document(rootAttributes("PT", "BR", "0x416"), kStrings), true, "pt/br", "pt",
                 0x416, ""},
        FileCase{"NoCountryNoParent", document(rootAttributes("pt", "", "0x816"), kStrings), true, "pt", "", 0x816, ""},
        FileCase{"ParentLowerCased", document(rootAttributes("de", "at", "0", " ParentID=\"EN\""), kStrings), true,
                 "de/at", "en", 0, ""},
        FileCase{"LocaleDecimal", document(rootAttributes("de", "", "1031")), true, "de", "", 1031, ""},
        FileCase{"LocaleOctal", document(rootAttributes("de", "", "02007")), true, "de", "", 1031, ""},
        FileCase{"LocaleEmpty", document(rootAttributes("de", "", "")), true, "de", "", 0, ""},
        FileCase{"LocaleLeadingBlank", document(rootAttributes("de", "", " 0x407")), true, "de", "", 1031, ""},
        FileCase{"OtherChildrenIgnored",
                 document(rootAttributes("de", "", "1"),
                          "<Note/><Strings><Comment/><String ID=\"\" Value=\"empty id\"/></Strings><Other/>"),
                 true, "de", "", 1, ""},
        FileCase{"LocaleTrailingBlank", document(rootAttributes("de", "", "0x407 ")), false, "", "", 0,
                 "Translation node with invalid WindowsLocaleID attribute"},
        FileCase{"LocaleLetters", document(rootAttributes("de", "", "abc")), false, "", "", 0,
                 "Translation node with invalid WindowsLocaleID attribute"},
        FileCase{"LocaleDigitsThenLetter", document(rootAttributes("de", "", "12a")), false, "", "", 0,
                 "Translation node with invalid WindowsLocaleID attribute"},
        FileCase{"RootNameLowerCase", document(rootAttributes("de", "", "1"), "<Strings/>", "translation"), false, "",
                 "", 0, "Invalid Translation root node"},
        FileCase{"NoCountryAttribute",
                 "<Translation ISOLanguageID=\"de\" EnglishLanguageName=\"G\" EnglishCountryName=\"\" "
                 "LocalLanguageName=\"D\" LocalCountryName=\"\" WindowsLocaleID=\"1\"><Strings/></Translation>",
                 false, "", "", 0, "Translation node without ISOCountryID attribute"},
        FileCase{"NoStrings", document(rootAttributes("de", "", "1"), "<Other/>"), false, "", "", 0,
                 "Translation de contains no strings"},
        FileCase{"TwoStringsSections", document(rootAttributes("de", "", "1"), kStrings + "<Strings/>"), false, "", "",
                 0, "Translation de contains multiple Strings sections"},
        FileCase{"DuplicateID",
                 document(rootAttributes("de", "", "1"),
                          "<Strings><String ID=\"A\" Value=\"1\"/><String ID=\"A\" Value=\"2\"/></Strings>"),
                 false, "", "", 0, "Duplicate string ID A in de"},
        FileCase{"StringWithoutID", document(rootAttributes("de", "", "1"), "<Strings><String Value=\"1\"/></Strings>"),
                 false, "", "", 0, "String without ID in translation de"},
        FileCase{"StringWithoutValue", document(rootAttributes("de", "", "1"), "<Strings><String ID=\"A\"/></Strings>"),
                 false, "", "", 0, "String A without Value in translation de"},
        FileCase{"ValueDoesNotParse",
                 document(rootAttributes("de", "", "1"), "<Strings><String ID=\"A\" Value=\"$(Name\"/></Strings>"),
                 false, "", "", 0, ""}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(TranslationFileTest, ReadsTheLanguageFixture) {
  const std::string path = TestKit::fixturePath("translation/de.lng");
  TestKit::readFileBytes(path);
  XML::Document file;
  ASSERT_TRUE(file.loadFile(path)) << file.errorText();
  FakeManager manager;
  Translation::Translation translation(manager);
  ASSERT_TRUE(translation.loadFromXML(file.rootElement()));
  EXPECT_EQ(translation.info().ID, "de");
  EXPECT_EQ(translation.info().WindowsLocaleID, 1031u);
  EXPECT_EQ(translation.getEntries().size(), 6u);

  Translation::VariableSet vars;
  vars.add("Count", 1);
  vars.add("FileName", "IMG_0001.JPG");
  EXPECT_EQ(translation.expand("FoundTitle", vars), "VX5: 1 Dateien gefunden");
  EXPECT_EQ(translation.expand("Plural", vars), "Datei");
  EXPECT_EQ(translation.expand("Saved", vars), "\"IMG_0001.JPG\" gespeichert & gepr\xC3\xBC" "ft");
  Utils::SystemTime time;
  time.setUnixTime(1709190309);
  vars.addDateTime("Start", time, false);
  EXPECT_EQ(translation.expand("Started", vars), "Gestartet am 29.2.2024");
}

TEST(TranslationFileTest, WritesWhatItReadsBack) {
  FakeManager manager;
  Translation::LanguageInfo record("pt", "Portuguese (Brazil)", "Portugu\xC3\xAAs (Brasil)");
  record.ISOCountryID = "br";
  record.ID = "pt/br";
  record.WindowsLocaleID = 1031;
  Translation::Translation translation(manager, record);
  EXPECT_EQ(translation.info().EnglishLanguageName, "Portuguese");
  ASSERT_TRUE(translation.setEntry("Z", "last"));
  ASSERT_TRUE(translation.setEntry("A", "say \"$(Name)\" & <more>\nnext line"));
  EXPECT_FALSE(translation.setEntry("A", "$(broken"));
  EXPECT_EQ(translation.getOwnEntry("A")->rawdata(), "say \"$(Name)\" & <more>\nnext line");

  TestKit::TempDir dir;
  XML::Document out;
  out.addDeclaration("1.0", "UTF-8", "yes");
  XML::Element root = out.insertEndChild("Old");
  root.setAttribute("Stale", "x");
  root.insertEndChild("Stale");
  ASSERT_TRUE(translation.saveToXML(root));
  EXPECT_STREQ(root.attribute("WindowsLocaleID"), "0x407");
  EXPECT_EQ(root.attribute("ParentID"), nullptr);
  EXPECT_EQ(root.attribute("Stale"), nullptr);
  EXPECT_EQ(root.firstChildElement().valueStr(), "Strings");
  EXPECT_STREQ(root.firstChildElement().firstChildElement().attribute("ID"), "A");  // identifier order
  ASSERT_TRUE(out.saveFile(dir.file("pt_br.lng")));

  XML::Document in;
  ASSERT_TRUE(in.loadFile(dir.file("pt_br.lng"))) << in.errorText();
  Translation::Translation back(manager);
  ASSERT_TRUE(back.loadFromXML(in.rootElement()));
  EXPECT_EQ(back.info().ID, "pt/br");
  EXPECT_EQ(back.info().ParentID, "pt");  // a country without ParentID reads back with its language
  EXPECT_EQ(back.info().LocalLanguageName, "Portugu\xC3\xAAs");
  ASSERT_EQ(back.getEntries().size(), 2u);
  EXPECT_EQ(back.getOwnEntry("A")->rawdata(), translation.getOwnEntry("A")->rawdata());

  Translation::Translation unnamed(manager);
  XML::Element target = out.insertEndChild("Target");
  target.insertEndChild("Child");
  EXPECT_FALSE(unnamed.saveToXML(target));
  EXPECT_FALSE(target.firstChildElement());
}

struct DisplayCase {
  const char* FName;
  const char* FID;
  const char* FEnglish;
  const char* FEnglishCountry;
  const char* FLocal;
  const char* FLocalCountry;
  const wchar_t* FExpected;
};

class TranslationDisplayNameTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(TranslationDisplayNameTest, NamesLanguageAndCountry) {
  const DisplayCase& c = GetParam();
  Translation::TranslationInfo info;
  info.ID = c.FID;
  info.EnglishLanguageName = c.FEnglish;
  info.EnglishCountryName = c.FEnglishCountry;
  info.LocalLanguageName = c.FLocal;
  info.LocalCountryName = c.FLocalCountry;
  EXPECT_EQ(info.getDisplayName(), c.FExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TranslationDisplayNameTest,
    ::testing::Values(DisplayCase{"WithCountries", "en/us", "English", "United States", "English", "United States",
                                  L"[en/us] English (United States) / English (United States)"},
                      DisplayCase{"WithoutCountries", "en", "English", "", "English", "", L"[en] English / English"},
                      DisplayCase{"Utf8", "de", "German", "", "Deutsch \xC3\xBC", "", L"[de] German / Deutsch \u00FC"}),
    [](const auto& info) { return std::string(info.param.FName); });

}  // namespace

}  // namespace TranslationFileTestFile
