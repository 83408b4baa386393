#include "WXUtils/StateIndicator.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

namespace StateIndicatorTestFile {

namespace {

TEST(StateIndicator, BestSizeFitsThePicturesAndTheLabel) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "lamp");
  auto* lamp = new WXUtils::StateIndicator;
  ASSERT_TRUE(lamp->Create(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN));
  EXPECT_EQ(lamp->GetWindowStyleFlag() & wxBORDER_MASK, long(wxBORDER_NONE));
  EXPECT_EQ(lamp->GetBestSize(), wxSize(16, 16));
  lamp->setOnImage(wxBitmap(12, 12));
  lamp->setOffImage(wxBitmap(10, 20));
  lamp->InvalidateBestSize();
  EXPECT_EQ(lamp->GetBestSize(), wxSize(16, 20));

  lamp->setOffImage(wxNullBitmap);
  lamp->SetLabel("Lamp on");
  lamp->InvalidateBestSize();
  wxBitmap bitmap(1, 1);
  wxMemoryDC dc(bitmap);
  dc.SetFont(lamp->GetFont());
  const wxSize text = dc.GetTextExtent("Lamp on");
  EXPECT_EQ(lamp->GetBestSize(), wxSize(16 + text.x, std::max(16, text.y)));

  lamp->setState(true);
  EXPECT_TRUE(lamp->state());
  EXPECT_STREQ(wxClassInfo::FindClass("WXUtils::StateIndicator")->GetBaseClassName1(), L"wxControl");
  frame->Destroy();
}

}  // namespace

}  // namespace StateIndicatorTestFile
