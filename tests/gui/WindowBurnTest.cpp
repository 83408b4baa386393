// The burn window over the in-memory recording backend: its states, buttons,
// texts, progress bar and messages, with burn threads the test can hold.

#include "WindowBurn.h"

#include "Burn/BurnController.h"
#include "Burn/BurnTestKit.h"
#include "Burn/RecorderInfo.h"
#include "Burn/Recorders.h"
#include "BurnWindowKit.h"
#include "DiscRec/ImageSizeEstimate.h"
#include "Foundation/UnicodeConversion.h"
#include "GuiTestKit.h"
#include "TabOrderKit.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"
#include "WizardKit.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace WindowBurnTestFile {

namespace {

using Burn::PendingFile;
using BurnWindowKit::click;
using BurnWindowKit::Gate;
using BurnWindowKit::Session;

constexpr std::uint64_t block = 2048;

// The fake recorders are in place before the wizard reads its recorder list.
struct BurnWizard {
  explicit BurnWizard(std::vector<DiscRec::FakeDiscRec::Recorder> recorders) {
    for (auto& r : recorders) fake->addRecorder(std::move(r));
    wizard = std::make_unique<WizardKit::Wizard>();
  }
  VXController& controller() { return *wizard->controller; }
  std::wstring expand(const std::string& key, const Translation::VariableSet& variables = {}) {
    return controller().expandw(key, variables);
  }
  PendingFile file(const std::string& name, std::uint64_t size, const std::string& folder = "Image") {
    PendingFile f;
    f.FSourcePath = BurnTestKit::fileOfSize(dir, name, size);
    f.FFolder = folder;
    f.FSize = size;
    return f;
  }

  DiscRecTestKit::FakeBackend fake;
  TestKit::TempDir dir;
  std::unique_ptr<WizardKit::Wizard> wizard;
};

PendingFile sample(const std::string& name, const std::string& folder) {
  PendingFile file;
  file.FSourcePath = TestKit::samplePath(name);
  file.FFolder = folder;
  file.FSize = TestKit::readFileBytes(file.FSourcePath).size();
  return file;
}

WindowBurn::ControllerFactory burning(std::deque<PendingFile> files,
                                      Burn::BurnController::ThreadFactory threads = {}) {
  return [files, threads](Burn::BurnUI* ui) {
    auto controller = std::make_unique<Burn::BurnController>(ui, files);
    if (threads) controller->setThreadFactory(threads);
    return controller;
  };
}

std::uint64_t imageSectors(const std::deque<PendingFile>& files) {
  DiscRec::ImageSizeEstimate estimate;
  for (const auto& f : files) estimate.addFile(Burn::discPathOf(f), f.FSize);
  return estimate.sectors();
}

// Reports the first Writing state at half way, then holds the recording
// until the test lets it go on.
class HeldAtHalf : public Burn::BurnThread {
 public:
  HeldAtHalf(std::deque<PendingFile>* files, const std::string& id, Gate& resume)
      : BurnThread(files, id), FResume(resume) {}
  ~HeldAtHalf() override { join(); }
  void recordingStateChanged(const DiscRec::RecordingState& state) override {
    if (state.state == DiscRec::Writing && !FHeld) {
      FHeld = true;
      BurnThread::recordingStateChanged({DiscRec::Writing, 0.5f});
      FResume.wait();
    }
    BurnThread::recordingStateChanged(state);
  }

 private:
  Gate& FResume;
  bool FHeld = false;
};

Burn::EBurnControllerState stateOf(const WindowBurn& window) {
  return window.burnController() ? window.burnController()->state() : Burn::Idle;
}

TEST(WindowBurnTest, WithoutRecorderStartStaysDisabledAndCancelCloses) {
  BurnWizard w({});
  Session s(w.controller());
  s.window.setControllerFactory(burning({w.file("a.jpg", 100)}));
  ASSERT_TRUE(s.run({[&](WindowBurn& window) {
    EXPECT_EQ(window.GridRecorders->GetNumberRows(), 0);
    EXPECT_FALSE(window.ButtonStart->IsEnabled());
    EXPECT_TRUE(window.ButtonCancel->IsEnabled());
    EXPECT_EQ(window.GetTitle().ToStdWstring(), w.expand("WindowBurn.Title"));
    // Said in words, with no empty list under them.
    EXPECT_EQ(window.LabelHeader->GetLabel().ToStdWstring(), L"No CD or DVD writer found");
    EXPECT_FALSE(window.GridRecorders->IsShown());
    EXPECT_EQ(window.LabelStatus->GetLabel().ToStdWstring(), w.expand("WindowBurn.StatusNoRecorder"));
    GuiTestKit::screenshot(&window, "WindowBurn-NoRecorder");
    click(window, WindowBurn::idButtonStart);  // nothing selected: nothing happens
    click(window, WindowBurn::idButtonCancel);
    return true;
  }}));
  EXPECT_TRUE(s.messages.empty());
  EXPECT_EQ(s.window.burnController(), nullptr) << "runModal deletes its controller";
}

TEST(WindowBurnTest, EscapeClosesTheWindowAsCancelDoes) {
  BurnWizard w({});
  Session s(w.controller());
  s.window.setControllerFactory(burning({w.file("a.jpg", 100)}));
  ASSERT_TRUE(s.run({[&](WindowBurn& window) {
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(escape);
    return true;
  }}));
  EXPECT_FALSE(s.window.IsModal());
  EXPECT_EQ(s.window.burnController(), nullptr);
}

TEST(WindowBurnTest, StartBurnsTheFilesAndTheCompletionMessageClosesTheWindow) {
  BurnWizard w({BurnTestKit::recorder(true, 100000)});
  Session s(w.controller());
  const std::deque<PendingFile> files = {sample("Canon.jpg", "Image"), sample("GIF.gif", "Image"),
                                         sample("MP3.mp3", "Audio")};
  s.window.setControllerFactory(burning(files));
  s.FOnMessage = [](WindowBurn& window, const BurnWindowKit::Message&) {
    GuiTestKit::screenshot(&window, "WindowBurn-done");
  };
  ASSERT_TRUE(s.run({
      [&](WindowBurn& window) {
        EXPECT_EQ(window.GridRecorders->GetNumberRows(), 1);
        EXPECT_EQ(window.GridRecorders->GetCellValue(0, 0).utf8_string(), BurnTestKit::recorderId);
        EXPECT_FALSE(window.ButtonStart->IsEnabled()) << "no recorder chosen yet";
        window.GridRecorders->SelectRow(0);
        return true;
      },
      [&](WindowBurn& window) {
        EXPECT_TRUE(window.ButtonStart->IsEnabled());
        EXPECT_TRUE(window.GridRecorders->IsEnabled());
        GuiTestKit::screenshot(&window, "WindowBurn-idle");
        click(window, WindowBurn::idButtonStart);
        return true;
      },
  }));
  ASSERT_EQ(s.messages.size(), 1u);
  Translation::VariableSet counts;
  counts.add("TotalCount", 3);
  counts.add("ConsumedCD", 0);
  counts.add("ConsumedDVD", 1);
  EXPECT_EQ(s.messages[0].title, w.expand("WindowBurn.MessageCompletedTitle", counts));
  EXPECT_EQ(s.messages[0].text, w.expand("WindowBurn.MessageCompleted", counts));
  const auto& disc = w.fake->recorder(0).disc;
  ASSERT_EQ(disc.size(), files.size());
  for (const PendingFile& f : files)
    EXPECT_TRUE(disc.at(Burn::discPathOf(f)) == TestKit::readFileBytes(f.FSourcePath)) << f.FSourcePath;
}

// A Cancel the recording can no longer honour is kept: the disc is finished
// and the run then ends with resCancelled, never waiting for another disc.
TEST(WindowBurnTest, WritingShowsProgressAndCancelEndsTheRunAfterTheDisc) {
  BurnWizard w({});
  const PendingFile first = w.file("first.jpg", 10 * block), second = w.file("second.jpg", 400 * block);
  w.fake->addRecorder(BurnTestKit::recorder(true, static_cast<std::int64_t>(imageSectors({first}))));
  // The wizard read its recorders before the one above was added.
  w.controller().recorders().rebuild();
  Gate resume;
  Session s(w.controller());
  s.window.setControllerFactory(
      burning({first, second}, [&](std::deque<PendingFile>* files, const std::string& id) {
        return std::make_unique<HeldAtHalf>(files, id, resume);
      }));
  s.FOnMessage = [](WindowBurn& window, const BurnWindowKit::Message&) {
    GuiTestKit::screenshot(&window, "WindowBurn-failed");
  };
  int barWidth = -1;
  ASSERT_TRUE(s.run({
      [&](WindowBurn& window) {
        window.GridRecorders->SelectRow(0);
        click(window, WindowBurn::idButtonStart);
        return true;
      },
      [&](WindowBurn& window) { return stateOf(window) == Burn::Writing && window.progressPercent() == 50; },
      [&](WindowBurn& window) {
        Translation::VariableSet half;
        half.add("Progress", 50);
        EXPECT_EQ(window.LabelProgress->GetLabel().ToStdWstring(), w.expand("WindowBurn.WriteProgress", half));
        EXPECT_FALSE(window.ButtonStart->IsEnabled());
        EXPECT_TRUE(window.ButtonCancel->IsEnabled());
        EXPECT_FALSE(window.GridRecorders->IsEnabled());
        const wxImage bar = GuiTestKit::renderErase(window.PanelProgress);
        const std::uint32_t colour = GuiTestKit::pixelAt(bar, 0, bar.GetHeight() / 2);
        barWidth = 0;
        while (barWidth < bar.GetWidth() && GuiTestKit::pixelAt(bar, barWidth, bar.GetHeight() / 2) == colour)
          ++barWidth;
        EXPECT_EQ(barWidth, Burn::progressBarWidth(50, window.PanelProgress->GetClientSize().x));
        // The texts filled in since the window opened must not push the bar out of it.
        const wxRect client(window.GetClientSize());
        const wxRect panel(window.ScreenToClient(window.PanelProgress->GetScreenPosition()),
                           window.PanelProgress->GetSize());
        EXPECT_TRUE(client.Contains(panel)) << "bar at " << panel.y << "+" << panel.height << " in "
                                            << client.height;
        const wxRect top(window.ScreenToClient(window.PanelTop->GetScreenPosition()), window.PanelTop->GetSize());
        EXPECT_TRUE(top.Contains(panel)) << "bar at " << panel.y << "+" << panel.height << " in top "
                                         << top.y << "+" << top.height;
        const wxSize label = window.LabelProgress->GetSize();
        const wxSize text = window.LabelProgress->GetTextExtent(window.LabelProgress->GetLabel());
        EXPECT_GE(label.y, text.y) << "label " << label.y << " text " << text.y;
        GuiTestKit::screenshot(&window, "WindowBurn-writing");
        click(window, WindowBurn::idButtonCancel);
        return true;
      },
      [&](WindowBurn& window) {
        if (!window.cancelRequested()) return false;
        EXPECT_FALSE(window.ButtonCancel->IsEnabled()) << "pressed once for the whole run";
        EXPECT_FALSE(window.Close()) << "the close box is refused during a run";
        EXPECT_TRUE(window.IsModal());
        resume.open();
        return true;
      },
  }));
  resume.open();
  EXPECT_GT(barWidth, 0);
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0].title, w.expand("WindowBurn.MessageFailedTitle"));
  EXPECT_NE(s.messages[0].text.find(w.expand("ResultCode.resCancelled")), std::wstring::npos)
      << Utils::wideToUtf8(s.messages[0].text);
  EXPECT_EQ(w.fake->recorder(0).disc.count(Burn::discPathOf(first)), 1u) << "the disc under way was finished";
}

TEST(WindowBurnTest, ADiscTooSmallShowsItsSizeAndTheWindowStaysOpen) {
  BurnWizard w({BurnTestKit::recorder(true, 20)});
  const PendingFile big = w.file("big.jpg", 100 * block);
  Session s(w.controller());
  s.window.setControllerFactory(burning({big}));
  ASSERT_TRUE(s.run({
      [&](WindowBurn& window) {
        window.GridRecorders->SelectRow(0);
        click(window, WindowBurn::idButtonStart);
        return true;
      },
      [&](WindowBurn& window) {
        if (s.messages.empty()) return false;
        // The tray opened: no disc until the user puts in another one.
        w.fake->recorder(0).status = BurnTestKit::noMedium();
        EXPECT_TRUE(window.IsModal());
        return true;
      },
      [&](WindowBurn& window) {
        if (stateOf(window) != Burn::WaitingForMedia) return false;
        EXPECT_TRUE(window.ButtonCancel->IsEnabled());
        click(window, WindowBurn::idButtonCancel);
        return true;
      },
  }));
  ASSERT_GE(s.messages.size(), 2u);
  Translation::VariableSet size;
  size.add("MinimumSize", imageSectors({big}) * block);
  EXPECT_EQ(s.messages.front().title, w.expand("WindowBurn.MediaTooSmallTitle", size));
  EXPECT_EQ(s.messages.front().text, w.expand("WindowBurn.MediaTooSmallMessage", size));
  EXPECT_EQ(s.messages.back().title, w.expand("WindowBurn.MessageFailedTitle"));
  EXPECT_TRUE(w.fake->recorder(0).disc.empty());
}

// The recorders are read again only when more than 500 ms have passed; a
// disc taken out shows in the recorder's variables after the next check.
TEST(WindowBurnTest, RecordersAreCheckedAfterHalfASecond) {
  BurnWizard w({BurnTestKit::recorder(true, 1000)});
  std::uint64_t clock = 1000000;
  std::uint64_t fakeClock = 1000000;
  w.fake->setNowMS(fakeClock);
  Session s(w.controller());
  s.window.setClock([&] { return clock; });
  s.window.setControllerFactory(burning({w.file("a.jpg", 100)}));
  auto mediaState = [&] {
    Translation::VariableSet variables;
    w.controller().recorders().recorder(0)->getVariables(variables);
    return w.controller().expandw("WindowBurn.RecorderLine2", variables);
  };
  auto tick = [&](WindowBurn& window, std::uint64_t advance) {
    clock += advance;
    fakeClock += 1000;  // past the device's memory of its last reading
    w.fake->setNowMS(fakeClock);
    window.timerStep();
  };
  ASSERT_TRUE(s.run({[&](WindowBurn& window) {
    const std::wstring blank = mediaState();
    w.fake->recorder(0).status = BurnTestKit::noMedium();
    tick(window, 500);
    EXPECT_EQ(mediaState(), blank) << "500 ms after the last check";
    tick(window, 1);
    EXPECT_NE(mediaState(), blank) << "501 ms after the last check";
    const std::wstring none = mediaState();
    w.fake->recorder(0).status = DiscRecTestKit::mediaStatus(true, 1000, DiscRec::MediaTypes::dvdr);
    tick(window, 500);
    EXPECT_EQ(mediaState(), none) << "the interval starts again at each check";
    tick(window, 1);
    EXPECT_EQ(mediaState(), blank);
    click(window, WindowBurn::idButtonCancel);
    return true;
  }}));
}

// Tab walks the recorder list, Start and Cancel in reading order and back;
// Return with the focus on the list presses Start.
TEST(WindowBurnTest, TabOrderWalksListStartAndCancelAndReturnPressesStart) {
  BurnWizard w({BurnTestKit::recorder(true, 100000)});
  Session s(w.controller());
  s.window.setControllerFactory(burning({sample("GIF.gif", "Image")}));
  std::vector<std::string> faults;
  ASSERT_TRUE(s.run({
      [&](WindowBurn& window) {
        window.GridRecorders->SelectRow(0);
        return true;
      },
      [&](WindowBurn& window) {
        // Where no window manager gives the focus, the pointer over the window does.
        wxUIActionSimulator().MouseMove(window.GetScreenRect().GetBottomRight() - wxPoint(10, 10));
        if (!window.ButtonStart->IsEnabled() || !window.IsDescendant(wxWindow::FindFocus())) return false;
        EXPECT_EQ(TabOrderKit::controlsInReadingOrder(&window).size(), 3u);
        faults = TabOrderKit::tabOrderFaults(&window);
        for (int tab = 0; tab < 4 && !window.GridRecorders->IsDescendant(wxWindow::FindFocus()); ++tab)
          TabOrderKit::press(WXK_TAB);
        EXPECT_TRUE(window.GridRecorders->IsDescendant(wxWindow::FindFocus()));
        GuiTestKit::screenshot(&window, "TabFocus-Burn-list");
        // Pressed without waiting for its effect here: the recording it
        // starts ends in a message that only the session's timer answers,
        // and that timer does not fire while one of its steps runs. Waiting
        // hung the test whenever the recording finished within the wait.
        wxUIActionSimulator().Char(WXK_RETURN);
        return true;
      },
  }));
  EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
  EXPECT_EQ(s.messages.size(), 1u) << "Return pressed Start and the recording ran to its completion message";
}

}  // namespace

}  // namespace WindowBurnTestFile
