#include "Configuration/OEM/Group.h"
#include "Configuration/OEM/Value.h"
#include "Image/ImageData.h"
#include "Recovery/Support/ShippedOEM.h"
#include "VXApp/OEMPicture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ShippedPicturesTestFile {

namespace {

using namespace VXAppTest;

// Every blob of the tree with its path.
void collectBlobs(const OEM::Group& group, const std::string& path,
                  std::vector<std::pair<std::string, const OEM::Value*>>& blobs) {
  for (int v = 0; v < group.valueCount(); ++v) {
    const OEM::Value* value = group.value(v);
    if (value->value().type() == Utils::svtBlob) blobs.emplace_back(path + value->name(), value);
  }
  for (int g = 0; g < group.groupCount(); ++g)
    collectBlobs(*group.group(g), path + group.group(g)->name() + "/", blobs);
}

// Each picture of the shipped file decodes with the decoder the windows use;
// the one blob that is no picture is the About window's licence page.
TEST(ShippedPictures, EveryPictureDecodes) {
  OEM::Configuration config;
  ASSERT_TRUE(loadShippedOEM(config));
  std::vector<std::pair<std::string, const OEM::Value*>> blobs;
  collectBlobs(config.root(), "", blobs);
  ASSERT_GT(blobs.size(), 150u);
  for (const auto& [path, value] : blobs) {
    if (path == "Settings/License") {
      const std::string page(value->value().getBlobData(), value->value().getBlobSize());
      EXPECT_EQ(page.rfind("<html>", 0), 0u);
      EXPECT_NE(page.find("</html>"), std::string::npos);
      continue;
    }
    const auto picture = VXApp::pictureFromOEM(*value);
    EXPECT_GT(picture->width(), 0u) << path;
    EXPECT_GT(picture->height(), 0u) << path;
  }
}

// A list renderer leaves out a picture two or more pixels wider than its icon
// column or taller than its row, and the strip draws its check box in a
// square as high as the label row: the shipped pictures must fit them.
TEST(ShippedPictures, ListIconsFitTheirRowsAndCheckBoxesTheLabelRow) {
  OEM::Configuration config;
  ASSERT_TRUE(loadShippedOEM(config));
  auto integer = [&](const std::string& path) { return config(path)->value().getInteger(); };
  auto fits = [&](const std::string& picturePath, const std::string& list) {
    const auto picture = VXApp::pictureFromOEM(*config(picturePath));
    EXPECT_LE(static_cast<int>(picture->width()), integer("UI/Config/" + list + "/IconWidth") + 1) << picturePath;
    EXPECT_LE(static_cast<int>(picture->height()), integer("UI/Config/" + list + "/ItemHeight") + 1) << picturePath;
  };
  const OEM::Group* brands = config.group("UI/Graphics/Brands");
  ASSERT_GT(brands->valueCount(), 0);
  for (int i = 0; i < brands->valueCount(); ++i) fits("UI/Graphics/Brands/" + brands->value(i)->name(), "BrandList");
  const OEM::Group* icons = config.group("UI/Config/DeviceList/Icons");
  for (int i = 0; i < icons->groupCount(); ++i)
    fits("UI/Config/DeviceList/Icons/" + icons->group(i)->name() + "/Image", "DeviceList");
  fits("UI/Config/RecorderList/CDIcon", "RecorderList");

  const int label = integer("UI/Config/Thumbnails/LabelHeight");
  for (const char* state : {"NormalUnchecked", "NormalChecked", "HoverUnchecked", "HoverChecked"}) {
    const auto box = VXApp::pictureFromOEM(*config(std::string("UI/Graphics/PageScan/CheckboxThumbnail/") + state));
    EXPECT_EQ(static_cast<int>(box->width()), label) << state;
    EXPECT_EQ(static_cast<int>(box->height()), label) << state;
  }
}

}  // namespace

}  // namespace ShippedPicturesTestFile
