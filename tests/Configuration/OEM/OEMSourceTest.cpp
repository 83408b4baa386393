#include "Configuration/OEM/Configuration.h"
#include "Configuration/OEM/RequiredKeys.h"
#include "Configuration/OEM/SourceBuilder.h"
#include "Foundation/File.h"
#include "TestKit/ByteStream.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include "VX5BuildPaths.h"

namespace OEMSourceTestFile {

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

bool loadShipped(OEM::Configuration& config) {
  Files::File file(std::string(VX5_OEM_FILE));
  if (!file.open(false)) {
    ADD_FAILURE() << "missing " << VX5_OEM_FILE;
    return false;
  }
  return config.load(file);
}

TEST(ShippedOEM, LoadsAndCarriesEveryRequiredKey) {
  OEM::Configuration config;
  ASSERT_TRUE(loadShipped(config));
  const auto faults = OEM::validate(config);
  EXPECT_TRUE(faults.empty()) << faults.front();
  EXPECT_EQ(config("Settings/ConfigFile")->value().getString(), "~/.config/vx5/settings.xml");
  EXPECT_EQ(config("DefaultConfig/EnabledDataTypeCategories")->value().getInteger(), 15);
  EXPECT_TRUE(config("Settings/CategorySaveDirectories")->value().getBool());
  // An ordinary user is offered the restart with administrator rights.
  EXPECT_EQ(config("Settings/OSXSUDO")->value().getString(), "vx5-admin");
  // No companion program ships: its button stays hidden.
  EXPECT_EQ(config("Settings/JQZExecutable")->value().getString(), "");
  for (const char* kind : {"Physical", "Logical"})
    for (const char* type : {"Unknown", "FixedDisk", "RemovableDisk", "CDDVD", "Floppy", "Other"})
      EXPECT_TRUE(config.valueExists(std::string("Settings/Devices/Include") + kind + type)) << kind << type;
  // Pictures arrive as the PNG files themselves.
  const Utils::StaticVariant& picture = config("UI/Graphics/ScanModes/ContentOverlapping")->value();
  ASSERT_GT(picture.getBlobSize(), 8u);
  EXPECT_EQ(std::string(picture.getBlobData(), 4), "\x89PNG");
  // Every brand has its picture, every device-icon rule its image.
  const OEM::Group* brands = config.group("Settings/Brands");
  ASSERT_GT(brands->valueCount(), 0);
  for (int i = 0; i < brands->valueCount(); ++i) {
    const std::string name = brands->value(i)->name();
    EXPECT_TRUE(config.valueExists("UI/Graphics/Brands/" + name.substr(name.find(' ') + 1))) << name;
  }
  const OEM::Group* icons = config.group("UI/Config/DeviceList/Icons");
  ASSERT_GT(icons->groupCount(), 0);
  for (int i = 0; i < icons->groupCount(); ++i) EXPECT_TRUE(icons->group(i)->valueExists("Image")) << i;
}

std::unique_ptr<OEM::Configuration> throughFile(const OEM::Group& root) {
  TestKit::ByteStream stream;
  stream.write("QKOEMB0", 7);
  EXPECT_TRUE(root.write(stream));
  stream.write("QKOEME0", 7);
  stream.seek(0, Utils::RandomAccessStream::seekBegin);
  auto config = std::make_unique<OEM::Configuration>();
  EXPECT_TRUE(config->load(stream));
  return config;
}

TEST(ShippedOEM, ValidateNamesEachBrokenKey) {
  OEM::Configuration shipped;
  ASSERT_TRUE(loadShipped(shipped));
  struct Case {
    const char* FName;
    void (*FBreak)(OEM::Group& root);
    const char* FFault;
  };
  const Case cases[] = {
      {"ValueRemoved", [](OEM::Group& root) { root.group("Settings")->removeValue("ConfigFile"); },
       "Value 'Settings/ConfigFile' not found"},
      {"GroupRemoved", [](OEM::Group& root) { root.group("Settings")->removeGroup("MetaInfo"); },
       "Group 'Settings/MetaInfo' not found"},
      {"WrongType",
       [](OEM::Group& root) {
         OEM::Group* settings = root.group("Settings");
         settings->removeValue("ThumbCacheMB");
         settings->addValue("ThumbCacheMB", Utils::StaticVariant("64"));
       },
       "Value 'Settings/ThumbCacheMB' has type string, expected int32"},
      {"IconRuleWithoutPicture",
       [](OEM::Group& root) { root.group("UI/Config/DeviceList/Icons/Rule04")->removeValue("Image"); },
       "Value 'UI/Config/DeviceList/Icons/Rule04/Image' not found"},
      {"IconRuleBadExpression",
       [](OEM::Group& root) {
         root.group("UI/Config/DeviceList/Icons/Rule02")->addValue("HardwareModel", Utils::StaticVariant("(Card"));
       },
       "Value 'UI/Config/DeviceList/Icons/Rule02/HardwareModel' is not a valid regular expression"},
      // The wizard's keys: a button set, a style's font, what panels and
      // list renderers need of their styles, and keys only a switch asks for.
      {"ButtonSetRemoved", [](OEM::Group& root) { root.group("UI/Graphics/PageSave")->removeGroup("ButtonStop"); },
       "Group 'UI/Graphics/PageSave/ButtonStop' not found"},
      {"FontWithoutSize", [](OEM::Group& root) { root.group("UI/Styles/GenericTitle/Font")->removeValue("Size"); },
       "Value 'UI/Styles/GenericTitle/Font/Size' not found"},
      {"GradientWithoutEnd", [](OEM::Group& root) { root.group("UI/Styles/HeaderArea")->removeValue("GradientEndColor"); },
       "Value 'UI/Styles/HeaderArea/GradientEndColor' not found"},
      {"ListStyleWithoutFont", [](OEM::Group& root) { root.group("UI/Styles/RecorderListDisabled")->removeGroup("Font"); },
       "Group 'UI/Styles/RecorderListDisabled/Font' not found"},
      {"NamePictureSwitchedOn",
       [](OEM::Group& root) {
         root.group("UI/Graphics/WindowMain")->removeValue("AppNameImage");
         OEM::Group* settings = root.group("Settings");
         settings->removeValue("UseAppNameImage");
         settings->addValue("UseAppNameImage", Utils::StaticVariant(true));
       },
       "Value 'UI/Graphics/WindowMain/AppNameImage' not found"},
      {"SplashSwitchedOnWithoutPicture",
       [](OEM::Group& root) {
         root.group("UI/Graphics")->removeValue("Splash");
         OEM::Group* splash = root.group("UI/Config/Splash");
         splash->removeValue("Enabled");
         splash->addValue("Enabled", Utils::StaticVariant(true));
       },
       "Value 'UI/Graphics/Splash' not found"},
  };
  for (const Case& c : cases) {
    // Through the file, as the program would meet it.
    OEM::Group copy(shipped.root());
    c.FBreak(copy);
    auto broken = throughFile(copy);
    const auto faults = OEM::validate(*broken);
    ASSERT_EQ(faults.size(), 1u) << c.FName;
    EXPECT_EQ(faults[0], c.FFault);
  }
  EXPECT_EQ(OEM::validate(OEM::Configuration()).size(), OEM::requiredKeys().size());
}

// Cut and bit-flipped copies of the shipped file are refused or read, never
// crash or over-read (run under the sanitizer build too); a refused copy
// leaves an empty tree.
TEST(ShippedOEM, DamagedCopiesAreRefusedCleanly) {
  const auto bytes = TestKit::readFileBytes(VX5_OEM_FILE);
  ASSERT_GT(bytes.size(), 100u);
  for (std::size_t cut : TestKit::cutOffsets(bytes.size(), {0, 6, 7, 11, 13}, 64)) {
    TestKit::ByteStream stream(TestKit::cutAt(bytes, cut));
    OEM::Configuration config;
    EXPECT_FALSE(config.load(stream)) << cut;
    EXPECT_EQ(config.root().groupCount(), 0);
  }
  auto check = [](const std::vector<std::uint8_t>& variant) {
    TestKit::ByteStream stream(variant);
    OEM::Configuration config;
    if (!config.load(stream)) {
      EXPECT_EQ(config.root().groupCount() + config.root().valueCount(), 0);
    }
  };
  TestKit::forEachByteChanged(bytes, 0, std::min<std::size_t>(bytes.size(), 4096), {0x01, 0x80, 0xFF}, check, 3);
  TestKit::ScatteredDamage damage(47);
  for (int round = 0; round < 200; ++round) check(damage.apply(bytes, 0, bytes.size()));
}

struct SourceCase {
  const char* FName;
  const char* FSource;
  const char* FError;  // a part of the message; null: builds
};

class OEMSourceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(OEMSourceTest, BuildsOrNamesTheFault) {
  const SourceCase& c = GetParam();
  TestKit::TempDir assets;
  assets.writeFile("pic.png", bytesOf("\x89PNG"));
  const std::string source = assets.writeFile("source.xml", bytesOf(c.FSource));
  OEM::SourceBuilder builder(assets.path());
  OEM::Group root;
  const bool built = builder.build(source, root);
  if (!c.FError) {
    EXPECT_TRUE(built) << builder.error();
    return;
  }
  EXPECT_FALSE(built);
  EXPECT_NE(builder.error().find(c.FError), std::string::npos) << builder.error();
}

INSTANTIATE_TEST_SUITE_P(
    Sources, OEMSourceTest,
    ::testing::Values(
        SourceCase{"Good",
                   R"(<OEM><Group Name="G" TypeText="t"><Value Name="I" Type="int32" Value="-5"/>
                      <Value Name="E" Type="enum" Value="b"><Entry Value="a"/><Entry Value="b"/></Value>
                      <Value Name="P" Type="blob" Value="pic.png"/><Value Name="D" Type="double" Value="0.5"/>
                      <Value Name="N" Type="enum" Value=""/></Group></OEM>)",
                   nullptr},
        SourceCase{"RootNotOEM", R"(<Config/>)", "root element"},
        SourceCase{"NotWellFormed", R"(<OEM><Group Name="G"></OEM>)", "source.xml"},
        SourceCase{"UnknownElement", R"(<OEM><Item Name="X"/></OEM>)", "unknown element <Item>"},
        SourceCase{"UnknownType", R"(<OEM><Value Name="X" Type="colour" Value="1"/></OEM>)", "/X: unknown Type"},
        SourceCase{"TrailingJunk", R"(<OEM><Group Name="G"><Value Name="X" Type="int32" Value="12abc"/></Group></OEM>)",
                   "/G/X: '12abc' is no number"},
        SourceCase{"Int32Overflow", R"(<OEM><Value Name="X" Type="int32" Value="2147483648"/></OEM>)", "no number"},
        SourceCase{"BoolWord", R"(<OEM><Value Name="X" Type="bool" Value="yes"/></OEM>)", "true or false"},
        SourceCase{"EmptyName", R"(<OEM><Value Name="" Type="bool" Value="true"/></OEM>)", "empty Name"},
        SourceCase{"BarInName", R"(<OEM><Group Name="a|b"/></OEM>)", "holds '|'"},
        SourceCase{"MissingValue", R"(<OEM><Value Name="X" Type="string"/></OEM>)", "missing Value"},
        SourceCase{"BlobOutsideAssets", R"(<OEM><Value Name="X" Type="blob" Value="../pic.png"/></OEM>)",
                   "relative to the assets folder"},
        SourceCase{"BlobAbsolute", R"(<OEM><Value Name="X" Type="blob" Value="/etc/passwd"/></OEM>)",
                   "relative to the assets folder"},
        SourceCase{"BlobMissing", R"(<OEM><Value Name="X" Type="blob" Value="none.png"/></OEM>)", "cannot read"},
        SourceCase{"EnumNoSuchEntry", R"(<OEM><Value Name="X" Type="enum" Value="c"><Entry Value="a"/></Value></OEM>)",
                   "'c' is no entry"}),
    [](const auto& info) { return std::string(info.param.FName); });

}  // namespace

}  // namespace OEMSourceTestFile
