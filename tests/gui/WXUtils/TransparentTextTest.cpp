#include "WXUtils/TransparentText.h"

#include "WXUtils/GradientPanel.h"
#include "gui/GuiTestKit.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/stattext.h>

namespace TransparentTextTestFile {

namespace {

struct TextFrame {
  TextFrame() {
    frame = new wxFrame(nullptr, wxID_ANY, "text", wxDefaultPosition, wxSize(400, 300));
    panel = new WXUtils::GradientPanel(frame, wxID_ANY);
  }
  ~TextFrame() { frame->Destroy(); }
  wxSize extent(const wxString& text) const {
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    dc.SetFont(panel->GetFont());
    return dc.GetTextExtent(text);
  }
  wxFrame* frame;
  WXUtils::GradientPanel* panel;
};

TEST(TransparentText, BestSizeIsTheBlockOfLinesSplitOnlyAtLineFeeds) {
  TextFrame f;
  auto* text = new WXUtils::TransparentText(f.panel, wxID_ANY, "a long first line\nbb");
  const wxSize first = f.extent("a long first line");
  EXPECT_EQ(text->GetBestSize(), wxSize(first.x, (first.y + 1) * 2));
  EXPECT_EQ(text->GetSize(), text->GetBestSize()) << "created at its best size";
  text->SetLabel("");
  EXPECT_EQ(text->GetBestSize(), wxSize(0, 0));
  EXPECT_STREQ(wxClassInfo::FindClass("WXUtils::TransparentText")->GetBaseClassName1(), L"wxWindow");
}

TEST(TransparentText, OnlyARealChangeRelaysTheText) {
  TextFrame f;
  auto* text = new WXUtils::TransparentText(f.panel, wxID_ANY, "label");
  text->SetSize(300, 40);  // not its best size
  text->SetLabel("label");
  EXPECT_EQ(text->GetSize(), wxSize(300, 40)) << "the same label resizes nothing";
  EXPECT_TRUE(text->SetFont(text->GetFont()));
  EXPECT_EQ(text->GetSize(), wxSize(300, 40));
  text->setWordWrap(true);
  EXPECT_EQ(text->GetSize(), wxSize(300, 40));
  text->SetLabel("other label");
  EXPECT_EQ(text->GetSize(), text->GetBestSize());

  // With the no-automatic-resize bit a new label keeps the size.
  auto* fixed = new WXUtils::TransparentText(f.panel, wxID_ANY, "x", wxDefaultPosition, wxSize(50, 10),
                                             wxST_NO_AUTORESIZE);
  fixed->SetLabel("a much longer label than before");
  EXPECT_EQ(fixed->GetSize(), wxSize(50, 10));
}

// Paragraphs after a line feed wrap to the width too: measured as one text
// their characters' widths came out short, and at 1200 pixels the Welcome
// text's second paragraph ran past the window's edge.
TEST(TransparentText, EveryParagraphWrapsWithinTheWidth) {
  TextFrame f;
  const wxString paragraph = "VX5 only reads the device it searches and never writes to it at all";
  auto* text = new WXUtils::TransparentText(f.panel, wxID_ANY, paragraph + "\n\n" + paragraph + "\n" + paragraph);
  wxBitmap bitmap(1, 1);
  wxMemoryDC dc(bitmap);
  for (const int width : {120, 200, 333}) {
    SCOPED_TRACE(width);
    std::vector<wxString> lines;
    text->wrapLines(dc, width, lines);
    EXPECT_GT(lines.size(), 6u);
    for (const wxString& line : lines) {
      EXPECT_LE(dc.GetTextExtent(line).x, width) << line;
      EXPECT_FALSE(line.StartsWith(" ")) << line;
    }
  }
}

TEST(TransparentText, FitToWidthWrapsAndPinsTheSize) {
  TextFrame f;
  auto* text = new WXUtils::TransparentText(f.panel, wxID_ANY, "one two three four five six seven eight");
  const int width = f.extent("one two three").x + 2;
  text->fitToWidth(width, false);
  const wxSize size = text->GetSize();
  EXPECT_LE(size.x, width);
  EXPECT_EQ(size.y % (f.extent("X").y + 1), 0);
  EXPECT_GE(size.y / (f.extent("X").y + 1), 3) << "wrapped into several lines";
  EXPECT_EQ(text->GetMinSize(), size);
  text->fitToWidth(width, true);
  EXPECT_EQ(text->GetSize().x, width);
  // A label without word wrap stays one line whatever the width.
  text->setWordWrap(false);
  text->fitToWidth(30, false);
  EXPECT_EQ(text->GetSize().y, f.extent("X").y + 1);
}

TEST(TransparentText, DrawsRightAlignedLinesAtTheRightEdge) {
  TextFrame f;
  f.panel->SetBackgroundColour(*wxWHITE);
  auto* text = new WXUtils::TransparentText(f.panel, wxID_ANY, "right", wxPoint(10, 10), wxSize(200, 40),
                                            wxST_NO_AUTORESIZE | wxALIGN_RIGHT);
  text->SetForegroundColour(*wxBLACK);
  ASSERT_TRUE(GuiTestKit::showAndWait(f.frame));
  GuiTestKit::screenshot(f.frame, "WXUtilsTransparentText");
  const wxImage screen = GuiTestKit::grabClientArea(text);
  ASSERT_TRUE(screen.IsOk()) << "import could not read the screen";
  auto darkColumns = [&](int from, int to) {
    int dark = 0;
    for (int x = from; x < to; ++x)
      for (int y = 0; y < screen.GetHeight(); ++y)
        if (screen.GetRed(x, y) < 128) ++dark;
    return dark;
  };
  const int textWidth = f.extent("right").x;
  EXPECT_GT(darkColumns(200 - textWidth, 200), 0) << "the text at the right edge";
  EXPECT_EQ(darkColumns(0, 200 - textWidth - 2), 0) << "nothing on the left";
}

}  // namespace

}  // namespace TransparentTextTestFile
