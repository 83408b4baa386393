// The help, web and contact pages the texts name: addresses below the
// resource folder that reach files the build ships, and pages that link only
// to each other.

#include "Application/ControllerTestKit.h"
#include "Configuration/OEM/Configuration.h"
#include "Foundation/UnicodeConversion.h"
#include "TestKit/ScopedEnv.h"
#include "TestKit/TempDir.h"
#include "Translation/TranslationManager.h"
#include "Translation/VariableSet.h"
#include "WindowMain.h"
#include "WizardKit.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace LocalPagesTestFile {

namespace {

namespace fs = std::filesystem;

const std::string shippedFolder = VX5_SHARE_DIR;

// "%XX" back to its byte; the test's own reading of an address.
std::string percentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// The program installed below a folder whose name a URL cannot carry as it is.
struct AwkwardInstall {
  AwkwardInstall() : tmp("TMPDIR", made(outer.file("Ann Lee #1 100% Gr\xC3\xB6\xC3\x9F" "e?")).c_str()) {}
  static std::string made(const std::string& path) {
    fs::create_directories(path);
    return path;
  }
  TestKit::TempDir outer;
  TestKit::ScopedEnv tmp;
};

TEST(LocalPages, TheResourceFolderAddressSurvivesAwkwardFolderNames) {
  AwkwardInstall awkward;
  WizardKit::Wizard w;
  WizardKit::TestController& c = *w.controller;
  ASSERT_NE(c.applicationResourcePath().find("#1 100%"), std::string::npos) << c.applicationResourcePath();
  const std::string folder = c.translations().globalVariables().get("ResourceURL");
  for (const char* raw : {" ", "#", "?", "\xC3"}) EXPECT_EQ(folder.find(raw), std::string::npos) << folder;
  EXPECT_NE(folder.find("%20%231%20100%25%20Gr%C3%B6%C3%9Fe%3F/"), std::string::npos) << folder;
  EXPECT_TRUE(fs::equivalent(percentDecoded(folder.substr(7)), c.applicationResourcePath())) << folder;
}

TEST(LocalPages, TheEnglishAddressesNameShippedPagesBelowTheResourceFolder) {
  WizardKit::Wizard w;
  WizardKit::TestController& c = *w.controller;
  const std::string folder = c.translations().globalVariables().get("ResourceURL");
  ASSERT_EQ(folder.rfind("file:///", 0), 0u) << folder;
  EXPECT_EQ(folder.find("/.."), std::string::npos) << "the address a browser shows: " << folder;
  EXPECT_TRUE(fs::equivalent(percentDecoded(folder.substr(7)), c.applicationResourcePath())) << folder;

  std::set<std::string> pages;
  for (const char* id : {"WindowMain.HelpURL", "WindowAbout.ClickWebURL", "WindowAbout.ClickEMailURL"}) {
    SCOPED_TRACE(id);
    const std::string address = Utils::wideToUtf8(c.expandw(id, Translation::VariableSet()));
    ASSERT_EQ(address.rfind(folder + "/", 0), 0u) << address;
    const std::string page = address.substr(folder.size());
    EXPECT_TRUE(fs::is_regular_file(shippedFolder + page)) << "not shipped: " << shippedFolder + page;
    EXPECT_TRUE(pages.insert(page).second) << "named twice: " << page;
  }

  // Help hands exactly that address to the opener, from the resource folder.
  std::vector<std::vector<std::string>> started;
  WindowMain& m = *c.mainWindow();
  m.setLauncher([&](const std::vector<std::string>& argv, const std::string&) {
    started.push_back(argv);
    return true;
  });
  wxCommandEvent click(wxEVT_BUTTON, WindowMain::idButtonHelp);
  click.SetEventObject(m.buttonHelp);
  m.buttonHelp->GetEventHandler()->ProcessEvent(click);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", folder + "/help/index.html"}));
}

TEST(LocalPages, TheShippedPagesLinkOnlyToEachOther) {
  const fs::path help = shippedFolder + "/help";
  for (const char* name : {"index.html", "web.html", "contact.html", "License.html"})
    ASSERT_TRUE(fs::is_regular_file(help / name)) << "missing " << (help / name);
  const std::regex reference(R"re((href|src)\s*=\s*"([^"]*)")re");
  int links = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(help)) {
    if (entry.path().extension() != ".html") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string text = ControllerTestKit::readText(entry.path().string());
    for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it) {
      std::string target = (*it)[2].str();
      // Nothing from outside: the pages work offline and name no server.
      EXPECT_EQ(target.find(':'), std::string::npos) << target;
      target = target.substr(0, target.find('#'));
      if (target.empty()) continue;
      EXPECT_TRUE(fs::is_regular_file(help / target)) << "broken link " << target;
      ++links;
    }
  }
  EXPECT_GT(links, 0);
}

// The About window shows the licence from the OEM file; the help pages link
// to the shipped copy. Both come from one source file.
TEST(LocalPages, TheOEMLicenceIsTheShippedLicencePage) {
  WizardKit::Wizard w;
  const Utils::StaticVariant& value = w.controller->oem()("Settings/License")->value();
  const std::string page = ControllerTestKit::readText(shippedFolder + "/help/License.html");
  ASSERT_FALSE(page.empty());
  ASSERT_EQ(value.getBlobSize(), page.size());
  EXPECT_EQ(std::string(value.getBlobData(), value.getBlobSize()), page);
}

}  // namespace

}  // namespace LocalPagesTestFile
