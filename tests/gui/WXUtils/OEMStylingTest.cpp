#include "WXUtils/OEMStyling.h"

#include "Configuration/OEM/Group.h"
#include "Configuration/OEM/OEMError.h"
#include "TestKit/LogCapture.h"
#include "gui/GuiTestKit.h"

#include <gtest/gtest.h>
#include <wx/animate.h>
#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/statbmp.h>

#include <map>
#include <memory>

namespace OEMStylingTestFile {

namespace {

using namespace GuiTestKit;

// Restores the process-wide additional font size.
struct AdditionalSize {
  explicit AdditionalSize(int size) { WXUtils::setAdditionalFontSize(size); }
  ~AdditionalSize() { WXUtils::setAdditionalFontSize(0); }
};

TEST(OEMStyling, FontSizeAddsTheAdditionalSizeToSizeOrSizeOSX) {
  AdditionalSize two(2);
  OEM::Group root;
  OEM::Group& font = addFontGroup(root, "Font", "DejaVu Serif", 12, true, true, true);
  wxFont made = WXUtils::fontFromOEM(font);
  EXPECT_EQ(made.GetPointSize(), 14);
  EXPECT_EQ(made.GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(made.GetStyle(), wxFONTSTYLE_ITALIC);
  EXPECT_TRUE(made.GetUnderlined());
  EXPECT_EQ(made.GetFaceName(), "DejaVu Serif");
  addInteger(font, "SizeOSX", 11);
  EXPECT_EQ(WXUtils::fontFromOEM(&font).GetPointSize(), 13);
}

TEST(OEMStyling, AFontGroupWithoutARequiredValueRaises) {
  TestKit::LogCapture log;
  OEM::Group root;
  OEM::Group& font = addFontGroup(root, "Font", "", 10);
  font.removeValue("Underline");
  EXPECT_THROW(WXUtils::fontFromOEM(font), OEM::OEMError);
  ASSERT_FALSE(log.messages().empty());
  EXPECT_NE(log.messages().back().find("Underline"), std::string::npos);
}

TEST(OEMStyling, OnlyDecodablePicturesMakeBitmaps) {
  OEM::Group root;
  addInteger(root, "Integer", 7);
  addBlob(root, "Empty", {});
  addBlob(root, "Noise", {0x13, 0x99, 0x00, 0xFE, 0x42, 0x42, 0x42, 0x42, 0x01});
  std::vector<std::uint8_t> cut = pngBytes(10, 10, *wxRED);
  cut.resize(cut.size() / 2);
  addBlob(root, "CutPNG", cut);
  addPicture(root, "Picture", 12, 7, *wxRED);
  for (const char* name : {"Integer", "Empty", "Noise", "CutPNG"})
    EXPECT_FALSE(WXUtils::bitmapFromOEM(root(name)).IsOk()) << name;
  EXPECT_FALSE(WXUtils::bitmapFromOEM(static_cast<const OEM::Value*>(nullptr)).IsOk());
  const wxBitmap picture = WXUtils::bitmapFromOEM(*root("Picture"));
  ASSERT_TRUE(picture.IsOk());
  EXPECT_EQ(picture.GetSize(), wxSize(12, 7));
}

TEST(OEMStyling, PackedColoursHaveRedInTheLowByte) {
  EXPECT_EQ(WXUtils::colourFromOEM(0xDDDDDD), wxColour(221, 221, 221));
  EXPECT_EQ(WXUtils::colourFromOEM(0x00FF00), wxColour(0, 255, 0));
  EXPECT_EQ(WXUtils::colourFromOEM(0x0000FF), wxColour(255, 0, 0));
  EXPECT_EQ(WXUtils::colourFromOEM(static_cast<int>(0xFF123456)).Alpha(), 255) << "the top byte is ignored";
}

// The size of a picture, (-1, -1) for none.
wxSize sizeOf(const wxBitmap& bitmap) { return bitmap.IsOk() ? bitmap.GetSize() : wxSize(-1, -1); }

struct ButtonFrame {
  ButtonFrame() {
    frame = new wxFrame(nullptr, wxID_ANY, "buttons");
    button = new wxBitmapButton(frame, wxID_ANY, wxBitmap(3, 3));
  }
  ~ButtonFrame() { frame->Destroy(); }
  wxFrame* frame;
  wxBitmapButton* button;
};

TEST(OEMStyling, ButtonPicturesFallBackToDefaultButNotForDisabled) {
  ButtonFrame only;
  OEM::Group defaults;
  addPicture(defaults, "Default", 20, 10, *wxRED);
  EXPECT_EQ(WXUtils::applyButtonBitmapsOEM(only.button, defaults), 1);
  EXPECT_EQ(sizeOf(only.button->GetBitmapLabel()), wxSize(20, 10));
  EXPECT_EQ(sizeOf(only.button->GetBitmapCurrent()), wxSize(20, 10));
  EXPECT_EQ(sizeOf(only.button->GetBitmapPressed()), wxSize(20, 10));
  EXPECT_EQ(sizeOf(only.button->GetBitmapFocus()), wxSize(20, 10));
  EXPECT_NE(sizeOf(only.button->GetBitmapDisabled()), wxSize(20, 10));

  ButtonFrame hover;
  OEM::Group hovers;
  addPicture(hovers, "Hover", 8, 9, *wxBLUE);
  addBlob(hovers, "Selected", {1, 2, 3});  // undecodable: not counted, no fallback
  EXPECT_EQ(WXUtils::applyButtonBitmapsOEM(hover.button, hovers), 1);
  EXPECT_EQ(sizeOf(hover.button->GetBitmapCurrent()), wxSize(8, 9));
  EXPECT_EQ(sizeOf(hover.button->GetBitmapLabel()), wxSize(3, 3)) << "normal picture left alone";
  EXPECT_NE(sizeOf(hover.button->GetBitmapPressed()), wxSize(8, 9));

  ButtonFrame all;
  OEM::Group five;
  for (const char* name : {"Default", "Disabled", "Hover", "Selected", "Focus"}) addPicture(five, name, 5, 5, *wxRED);
  EXPECT_EQ(WXUtils::applyButtonBitmapsOEM(all.button, five), 5);
  EXPECT_TRUE(WXUtils::setBitmapLabelFromOEM(all.button, *five("Focus")));
  EXPECT_FALSE(WXUtils::setBitmapLabelFromOEM(all.button, *hovers("Selected")));
}

TEST(OEMStyling, GroupAppliersReportWhatTheySet) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "appliers");
  auto* animation = new wxAnimationCtrl(frame, wxID_ANY, wxNullAnimation);
  auto* picture = new wxStaticBitmap(frame, wxID_ANY, wxNullBitmap);
  OEM::Group empty;
  EXPECT_EQ(WXUtils::applyAnimationOEM(animation, empty), 0);
  EXPECT_FALSE(WXUtils::applyImageOEM(picture, empty));

  OEM::Group group;
  addPicture(group, "Idle", 6, 6, *wxGREEN);
  addBlob(group, "Animation", {'G', 'I', 'F', '8'});  // not an animation
  addPicture(group, "Image", 9, 4, *wxGREEN);
  EXPECT_EQ(WXUtils::applyAnimationOEM(animation, group), 1);
  EXPECT_FALSE(WXUtils::setAnimationFromOEM(animation, *group("Animation")));
  EXPECT_TRUE(WXUtils::applyImageOEM(picture, group));
  EXPECT_EQ(picture->GetBitmap().GetSize(), wxSize(9, 4));

  // A missing name gets -1 and does not stop the others.
  wxImageList list(6, 6);
  std::map<std::string, int> indexes{{"A", 7}, {"Idle", 7}, {"Zz", 7}};
  OEM::Group pictures;
  addPicture(pictures, "Idle", 6, 6, *wxGREEN);
  addInteger(pictures, "Zz", 1);
  EXPECT_FALSE(WXUtils::imageListFromOEM(&list, indexes, pictures));
  EXPECT_EQ(indexes["A"], -1);
  EXPECT_EQ(indexes["Idle"], 0);
  EXPECT_EQ(indexes["Zz"], -1);
  EXPECT_EQ(list.GetImageCount(), 1);
  frame->Destroy();
}

}  // namespace

}  // namespace OEMStylingTestFile
