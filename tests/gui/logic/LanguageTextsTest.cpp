// Every text of every shipped language file, expanded with the variables the
// program gives it, reads as a sentence: no key, no unexpanded "$(", no Lua
// error, and a count of one never with the plural word ("1 files").
#include "Translation/Translation.h"
#include "Translation/TranslationManager.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace LanguageTextsTestFile {

namespace {

// The names a text reads: $(Name), and the capitalised names of its Lua code
// (quoted words left out: they are texts, not variables).
std::set<std::string> variableNames(const std::string& raw) {
  std::set<std::string> names;
  const std::regex plain(R"(\$\((\w+)\))");
  for (std::sregex_iterator it(raw.begin(), raw.end(), plain), end; it != end; ++it) names.insert((*it)[1]);
  const std::regex code(R"(\$\{([^}]*)\})");
  const std::regex quoted(R"('[^']*')");
  const std::regex name(R"(\b[A-Z][A-Za-z0-9]*\b)");
  for (std::sregex_iterator it(raw.begin(), raw.end(), code), end; it != end; ++it) {
    const std::string body = std::regex_replace((*it)[1].str(), quoted, "''");
    for (std::sregex_iterator n(body.begin(), body.end(), name), nend; n != nend; ++n) names.insert((*n)[0]);
  }
  return names;
}

// Two runs of values as the program sets them: every count 1, then every
// count 2 with the other branch of each choice. Names not listed are counts.
struct Sample {
  const char* FName;
  std::map<std::string, std::string> FValues;
  std::string FCount;
};

const std::vector<Sample>& samples() {
  static const std::vector<Sample> all = {
      {"One",
       {{"ErrorCode", "resAccessDenied"}, {"Error", "resAccessDenied"}, {"FailedCode", "resOutOfSpace"},
        {"MediaLoadState", "NoMedia"}, {"DeviceKind", "Card"}, {"BusType", "btUSB"},
        {"LogicalDeviceType", "pdtFixedDisk"}, {"Ready", "true"}, {"ReadAccess", "false"}, {"Category", "Image"},
        {"Encrypted", "true"}, {"VolumeLabel", ""}, {"HardwareVendor", ""}, {"HardwareModel", ""},
        {"FileName", "/home/ann/card.img"}, {"Filename", "IMG_0001.JPG"}, {"FailedFile", "IMG_0002.JPG"},
        {"Folder", "/home/ann/Recovered Files"}, {"ResourceURL", "file:///usr/share/vx5"},
        {"DeviceName", "card.img"}, {"UniquePath", "/dev/sdb"}, {"VendorID", ""}, {"ProductID", ""},
        {"Reason", "NoOpener"}, {"NotRepairedWhy", "NoPictures"}, {"Target", "/home/ann/Recovered Files"}, {"State", "Deleted"},
        {"BadSectorMap", "OtherImage"}},
       "1"},
      {"Many",
       {{"ErrorCode", "resOutOfSpace"}, {"Error", "resIOError"}, {"FailedCode", "resAccessDenied"},
        {"MediaLoadState", "LoadedBlank"}, {"DeviceKind", "Image"}, {"BusType", "btSATA"},
        {"LogicalDeviceType", "pdtRemovableDisk"}, {"Ready", "false"}, {"ReadAccess", "true"},
        {"Category", "Video"}, {"Encrypted", "false"}, {"VolumeLabel", "VX5EVAL"}, {"HardwareVendor", "ACME"},
        {"HardwareModel", "Card Reader"}, {"FileName", "/home/ann/card.img"}, {"Filename", "MOV_0001.MOV"},
        {"FailedFile", "MOV_0002.MOV"}, {"Folder", "/media/ann/USB/Recovered Files"},
        {"ResourceURL", "file:///usr/share/vx5"}, {"DeviceName", "VX5EVAL"}, {"UniquePath", "/dev/sdb1"},
        {"VendorID", "ACME"}, {"ProductID", "DVD-RW"}, {"Reason", "NoHandler"}, {"NotRepairedWhy", "NoDonor"},
        {"Target", "file:///usr/share/vx5/help/index.html"}, {"State", "Overwritten"}, {"BadSectorMap", ""}},
       "2"},
  };
  return all;
}

// Every name any text of the language reads, valued from the sample: a text
// may expand others that read names of their own.
Translation::VariableSet variablesFor(const Translation::Translation::Entries& entries, const Sample& sample) {
  Translation::VariableSet vars;
  for (const auto& [id, entry] : entries)
    for (const std::string& name : variableNames(entry->rawdata())) {
      const auto given = sample.FValues.find(name);
      vars.add(name, given != sample.FValues.end() ? given->second : sample.FCount);
    }
  return vars;
}

// What a text on screen never holds: a missing text or variable, markup left
// over, a Lua error, or a key ("ResultCode.resOK", "WindowMain.Title").
std::vector<std::string> faultsIn(const std::string& text) {
  std::vector<std::string> faults;
  for (const char* mark : {"[UDS:", "[UDV:", "$(", "${", "$[", "[RECURSION", "[Too many", "[string \"",
                           "attempt to "})
    if (text.find(mark) != std::string::npos) faults.push_back(mark);
  static const std::regex key(R"(\b[A-Z][a-z]+[A-Za-z]*\.[A-Za-z]+)");
  std::smatch m;
  if (std::regex_search(text, m, key)) faults.push_back(m[0]);
  return faults;
}

class LanguageTextsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FManager.startup(std::string(VX5_LNG_DIR), false)) << "missing " << VX5_LNG_DIR;
    FManager.getLanguageIDs(FLanguages);
    ASSERT_FALSE(FLanguages.empty());
  }
  Translation::TranslationManager FManager{nullptr};
  std::set<std::string> FLanguages;
};

TEST_F(LanguageTextsTest, EveryTextExpandsToPlainWordsInEveryLanguage) {
  for (const std::string& language : FLanguages) {
    ASSERT_TRUE(FManager.setLanguage(language));
    const Translation::Translation::Entries& entries = FManager.getTranslation(language)->getEntries();
    for (const Sample& sample : samples()) {
      const Translation::VariableSet vars = variablesFor(entries, sample);
      for (const auto& [id, entry] : entries) {
        const std::string text = FManager.expand(id, vars);
        for (const std::string& fault : faultsIn(text))
          ADD_FAILURE() << language << " " << id << " (" << sample.FName << "): \"" << fault << "\" in: " << text;
      }
    }
  }
}

// A count of one reads with the language's own singular: each "Count.X.Other"
// word after a 1 is a plural the text should have taken from countText.
TEST_F(LanguageTextsTest, ACountOfOneNeverTakesThePluralWord) {
  for (const std::string& language : FLanguages) {
    ASSERT_TRUE(FManager.setLanguage(language));
    const Translation::Translation::Entries& entries = FManager.getTranslation(language)->getEntries();
    std::vector<std::string> plurals;
    for (const auto& [id, entry] : entries)
      if (id.rfind("Count.", 0) == 0 && id.size() > 6 && id.compare(id.size() - 6, 6, ".Other") == 0) {
        const std::string one = FManager.expand(id.substr(0, id.size() - 6) + ".One", {});
        const std::string other = FManager.expand(id, {});
        if (other != one) plurals.push_back(other);
      }
    ASSERT_FALSE(plurals.empty()) << language << " has no Count.*.Other words";
    const Translation::VariableSet vars = variablesFor(entries, samples().front());
    for (const auto& [id, entry] : entries) {
      const std::string text = " " + FManager.expand(id, vars) + " ";
      for (const std::string& plural : plurals) {
        const std::regex wrong("[^0-9]1 " + plural + R"(\b)");
        EXPECT_FALSE(std::regex_search(text, wrong)) << language << " " << id << ": " << text;
      }
    }
  }
}

// The helper itself, on the shipped English words.
TEST_F(LanguageTextsTest, CountTextPicksTheFormByTheNumber) {
  ASSERT_TRUE(FManager.setLanguage("en"));
  ASSERT_TRUE(FManager.getTranslation("en")->setEntry("Probe", "${return countText(N, Key)}"));
  struct Case {
    std::string FCount;
    std::string FKey;
    std::string FExpected;
  };
  for (const Case& c : {Case{"1", "Count.CD", "1 CD"}, Case{"0", "Count.DVD", "0 DVDs"},
                        Case{"2", "Count.File", "2 files"}, Case{"1", "Count.FoundFile", "1 found file"},
                        Case{"", "Count.Block", " blocks"}}) {
    Translation::VariableSet vars;
    vars.add("N", c.FCount);
    vars.add("Key", c.FKey);
    EXPECT_EQ(FManager.expand("Probe", vars), c.FExpected) << c.FKey << " " << c.FCount;
  }
}

}  // namespace

}  // namespace LanguageTextsTestFile
