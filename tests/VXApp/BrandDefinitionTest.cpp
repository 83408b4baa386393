#include "VXApp/BrandDefinition.h"

#include "Configuration/OEM/Group.h"
#include "Engine/FileTypeFunctions.h"
#include "Engine/Korvex.h"
#include "Recovery/Support/DeviceKit.h"
#include "Recovery/Support/ShippedOEM.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace BrandDefinitionTestFile {

namespace {

// Every type the engine recovers, in the engine's order.
std::vector<VX::EFileType> engineTypes() {
  EngineTest::FakeDeviceManager manager;
  VX::Korvex engine(&manager);
  std::vector<VX::EFileType> types;
  for (std::uint32_t i = 0; i < engine.getFileTypeCount(); ++i) types.push_back(engine.getFileType(i));
  return types;
}

std::vector<std::string> namesOf(const std::vector<VX::EFileType>& types) {
  std::vector<std::string> names;
  for (const auto type : types) names.emplace_back(VX::fileTypeName(type));
  return names;
}

VXApp::BrandDefinition brandOf(const std::string& name, const Utils::StaticVariant& payload,
                               const std::vector<VX::EFileType>& types) {
  OEM::Group group("Brands", "");
  group.addValue(name, payload);
  return VXApp::BrandDefinition(*group.value(0), types);
}

// A user who picks a camera finds its raw pictures and also the JPEG pictures
// and movies it records; "All" searches for everything.
TEST(BrandDefinitionTest, TheShippedBrandsFindTheirCamerasPicturesAndMovies) {
  OEM::Configuration config;
  ASSERT_TRUE(VXAppTest::loadShippedOEM(config));
  const OEM::Group* brands = config.group("Settings/Brands");
  const auto types = engineTypes();
  std::map<std::string, std::pair<std::string, std::vector<std::string>>> found;
  for (int i = 0; i < brands->valueCount(); ++i) {
    VXApp::BrandDefinition brand(*brands->value(i), types);
    found[brand.sortKey()] = {brand.brandName(), namesOf(brand.fileTypes())};
  }
  ASSERT_EQ(found.size(), 8u);
  EXPECT_EQ(found["05 All"].first, "All");
  EXPECT_EQ(found["05 All"].second.size(), types.size());
  const auto has = [&](const std::string& key, const char* type) {
    const auto& names = found[key].second;
    return std::find(names.begin(), names.end(), type) != names.end();
  };
  const struct {
    const char* FKey;
    const char* FName;
    const char* FRaw;
    const char* FMovie;
  } cameras[] = {
      {"10 Canon", "Canon", "CR2", "MOV"},         {"20 Nikon", "Nikon", "NEF", "MOV"},
      {"30 Sony", "Sony", "ARW", "MTS"},           {"40 Olympus", "Olympus", "ORF", "AVI"},
      {"50 Panasonic", "Panasonic", "RW2", "MTS"}, {"60 Pentax", "Pentax", "PEF", "AVI"},
      {"70 Fujifilm", "Fujifilm", "RAF", "MOV"},
  };
  for (const auto& camera : cameras) {
    SCOPED_TRACE(camera.FKey);
    EXPECT_EQ(found[camera.FKey].first, camera.FName);
    EXPECT_TRUE(has(camera.FKey, camera.FRaw));
    EXPECT_TRUE(has(camera.FKey, "ExifJPEG"));
    EXPECT_TRUE(has(camera.FKey, camera.FMovie));
    // The HEIF pictures of newer models (found as MOV before they had a type).
    EXPECT_TRUE(has(camera.FKey, "HEIC"));
    // Anchored expressions: no other brand's raw type and no type that merely
    // holds the same letters.
    EXPECT_FALSE(has(camera.FKey, "PNG"));
    EXPECT_FALSE(has(camera.FKey, "GenericJPEG"));
  }
  for (const auto& name : found["10 Canon"].second) EXPECT_NE(name, "NEF");
}

TEST(BrandDefinitionTest, ANumberPrefixOnlyOrdersTheList) {
  struct Row {
    const char* FName;
    const char* FBrand;
  };
  const Row rows[] = {
      {"10 Canon", "Canon"},    {"2  Nikon\t", "Nikon"}, {"-3 Sony", "Sony"},    {" Leica", "Leica"},
      {"1.5 Olympus", "1.5 Olympus"}, {"A1 Pentax", "A1 Pentax"}, {"42", "42"}, {"Fujifilm", "Fujifilm"},
      {"10x Kodak", "10x Kodak"},
  };
  for (const Row& row : rows) {
    const auto brand = brandOf(row.FName, Utils::StaticVariant(std::string("NEF")), {});
    EXPECT_EQ(brand.sortKey(), row.FName);
    EXPECT_EQ(brand.brandName(), row.FBrand) << row.FName;
  }
  // Byte order: a two-digit prefix sorts before a larger one-digit prefix.
  EXPECT_LT(std::string("10 Canon"), std::string("2 Nikon"));
}

TEST(BrandDefinitionTest, ExpressionsMatchCaseBlindAnywhereAndKeepTheListOrder) {
  const auto types = engineTypes();
  const std::vector<std::string> all = namesOf(types);
  struct Row {
    const char* FCase;
    Utils::StaticVariant FPayload;
    std::vector<std::string> FExpected;  // in the engine's order
    int FErrors;
  };
  auto inOrder = [&](std::vector<std::string> names) {
    std::vector<std::string> ordered;
    for (const auto& name : all)
      if (std::find(names.begin(), names.end(), name) != names.end()) ordered.push_back(name);
    return ordered;
  };
  const Row rows[] = {
      {"letters anywhere, any case", Utils::StaticVariant(std::string("jpeg")), {}, 0},
      {"once each, list order", Utils::StaticVariant(std::string(" NEF , cr2;nef")), inOrder({"CR2", "NEF"}), 0},
      {"bad expression dropped", Utils::StaticVariant(std::string("(;NEF")), inOrder({"NEF"}), 1},
      {"empty piece matches all", Utils::StaticVariant(std::string("NEF;;CR2")), all, 0},
      {"trailing separator", Utils::StaticVariant(std::string("NEF,")), all, 0},
      {"blank text", Utils::StaticVariant(std::string("  ")), {}, 0},
      {"not a text", Utils::StaticVariant(std::int32_t{7}), {}, 0},
  };
  for (const Row& row : rows) {
    TestKit::LogCapture log;
    const auto brand = brandOf("10 Test", row.FPayload, types);
    const auto names = namesOf(brand.fileTypes());
    if (std::string(row.FCase) == "letters anywhere, any case") {
      EXPECT_NE(std::find(names.begin(), names.end(), "ExifJPEG"), names.end());
      for (const auto& name : names) EXPECT_NE(name.find("JPEG"), std::string::npos) << name;
    } else {
      EXPECT_EQ(names, row.FExpected) << row.FCase;
    }
    const auto messages = log.messages();
    ASSERT_EQ(static_cast<int>(messages.size()), row.FErrors) << row.FCase;
    if (row.FErrors) {
      EXPECT_NE(messages[0].find("10 Test file type pattern '(' is not a valid regular expression"), std::string::npos)
          << messages[0];
    }
  }
}

TEST(BrandDefinitionTest, EnablingSwitchesOnlyTheBrandsTypes) {
  const auto brand = brandOf("Nikon", Utils::StaticVariant(std::string("NEF;NRW")), engineTypes());
  std::vector<std::pair<std::string, bool>> calls;
  brand.enableFileTypes(true, [&](VX::EFileType type, bool on) { calls.emplace_back(VX::fileTypeName(type), on); });
  brand.enableFileTypes(false, [&](VX::EFileType type, bool on) { calls.emplace_back(VX::fileTypeName(type), on); });
  ASSERT_EQ(calls.size(), 2 * brand.fileTypes().size());
  ASSERT_FALSE(calls.empty());
  EXPECT_TRUE(calls.front().second);
  EXPECT_FALSE(calls.back().second);
}

}  // namespace

}  // namespace BrandDefinitionTestFile
