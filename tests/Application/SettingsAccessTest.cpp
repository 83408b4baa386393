#include "Application/SettingsAccess.h"

#include "Configuration/Group.h"
#include "Configuration/OEM/Configuration.h"
#include "Configuration/OEM/Group.h"
#include "Configuration/Value.h"
#include "Foundation/StaticVariant.h"

#include <gtest/gtest.h>

namespace SettingsAccessTestFile {

namespace {

using Application::SettingsAccess;

// OEM defaults: W int 640, Name string "oem", Ratio float 1.5, and a W2
// stored as a string (a default of the wrong type is no default).
void addDefaults(OEM::Configuration& oem) {
  oem.root().addGroup("DefaultConfig");
  OEM::Group* defaults = oem.group("DefaultConfig");
  defaults->addValue("W", Utils::StaticVariant(640));
  defaults->addValue("Name", Utils::StaticVariant(std::string("oem")));
  defaults->addValue("Ratio", Utils::StaticVariant(1.5f));
  defaults->addValue("W2", Utils::StaticVariant(std::string("800")));
}

TEST(SettingsAccess, UserValueThenOEMDefaultThenGivenDefault) {
  OEM::Configuration oem;
  addDefaults(oem);
  Configuration::Group user;
  user.value("Name")->set(std::string("mine"));
  user.value("Ratio")->set(std::string("2.5"));  // wrong type: ignored
  user.value("X")->set(7);
  user.value("Y")->set(std::string("text"));      // wrong type for an integer

  const SettingsAccess with(&user, &oem);
  const SettingsAccess withoutUser(nullptr, &oem);
  const SettingsAccess withNothing(nullptr, nullptr);

  struct Case {
    const SettingsAccess* access;
    const char* key;
    bool hasInt;
    int integer;
  } const ints[] = {
      {&with, "X", true, 7},          {&with, "W", true, 640},
      {&with, "Y", false, -3},        {&with, "W2", false, -3},
      {&with, "Missing", false, -3},  {&withoutUser, "W", false, 640},
      {&withoutUser, "X", false, -3}, {&withNothing, "W", false, -3},
  };
  for (const Case& c : ints) {
    EXPECT_EQ(c.access->hasIntegerSetting(c.key), c.hasInt) << c.key;
    EXPECT_EQ(c.access->integerSetting(c.key, -3), c.integer) << c.key;
  }

  EXPECT_EQ(with.stringSetting("Name", "d"), "mine");
  EXPECT_EQ(withoutUser.stringSetting("Name", "d"), "oem");
  EXPECT_TRUE(withoutUser.hasStringSetting("Name"));  // the OEM default counts without a tree
  EXPECT_EQ(with.stringSetting("X", "d"), "d");
  EXPECT_FALSE(with.hasStringSetting("X"));

  EXPECT_FLOAT_EQ(with.floatSetting("Ratio", 9.f), 1.5f);  // user string ignored, OEM float used
  EXPECT_TRUE(withoutUser.hasFloatSetting("Ratio"));
  EXPECT_FALSE(with.hasFloatSetting("Name"));
  EXPECT_FLOAT_EQ(withNothing.floatSetting("Ratio", 9.f), 9.f);

  // Reads create nothing in the user settings.
  EXPECT_EQ(user.findValue("Missing"), nullptr);
  EXPECT_FALSE(user.hasValue("W"));
}

}  // namespace

}  // namespace SettingsAccessTestFile
