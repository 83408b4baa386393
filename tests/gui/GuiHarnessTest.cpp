// The harness itself: a frame can be shown and its paint reaches the screen.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

namespace GuiHarnessTestFile {

TEST(GuiHarness, AFrameShowsAtTheSizeItWasGiven)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "harness", wxDefaultPosition, wxSize(320, 200));
    frame->Show();
    for (int i = 0; i < 20 && !frame->IsShownOnScreen(); ++i) {
        wxYield();
        wxMilliSleep(10);
    }
    EXPECT_TRUE(frame->IsShownOnScreen());
    EXPECT_EQ(frame->GetSize(), wxSize(320, 200));
    frame->Destroy();
    wxYield();
}

}  // namespace GuiHarnessTestFile
