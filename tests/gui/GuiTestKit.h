#pragma once

#include "WXUtils/FileChooser.h"

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class wxTopLevelWindow;
class wxWindow;

namespace OEM {
class Group;
}

// Helpers of the GUI tests (GuiTest, under a virtual X server).
namespace GuiTestKit {

// How long a test waits for what it needs before it fails: generous, as a
// loaded machine or a window manager is slow, never wrong.
inline constexpr int waitDeadlineMs = 20000;

// Runs the event loop until the condition holds or the time is up; answers
// the condition's last value.
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 3000);
// Runs the event loop until it has nothing left to do: nothing pending in
// the toolkit's queue or the application's, and no window asking for more
// idle time, twice in a row (layouts, queued calls and deletions have run).
// It does not wait for timers, nor for what other threads or processes (the
// X server's answers to simulated input among them) will do. Fails the test
// and answers false when that does not come before the deadline.
bool pumpUntilIdle(int timeoutMs = waitDeadlineMs);
// Runs the event loop until a timer of `periodMs`, started now, has fired
// `turns` times, so that every timer of that period or shorter, running
// since before, has had at least as many turns. What checks that something
// does not happen on a timer waits on this, never on the clock. Fails the
// test and answers false when the deadline comes first.
bool pumpTimerTurns(int periodMs, int turns = 1, int timeoutMs = waitDeadlineMs);

// Simulated input goes through the X server and comes back as events later.
// These send it, wait until the toolkit has it (the server's pointer or
// button state, or the key's release delivered), then until the events it
// caused have run (pumpUntilIdle). Each fails the test when its input does
// not arrive before the deadline.
// A point off the screen is taken to its nearest edge, as the server does.
void moveMouseAndWait(wxUIActionSimulator& simulator, wxPoint screen);
void mouseDownAndWait(wxUIActionSimulator& simulator);
void mouseUpAndWait(wxUIActionSimulator& simulator);
// Down and up, each waited for.
void clickAndWait(wxUIActionSimulator& simulator);
// The key with its modifiers, pressed and released; a key that lands in no
// window of the program never arrives.
void charAndWait(wxUIActionSimulator& simulator, int key, int modifiers = wxMOD_NONE);
void textAndWait(wxUIActionSimulator& simulator, const char* text);
// Delivers what is pending, once.
void pumpPending();
// Queues the event for the window's handler, as the toolkit would, and
// delivers it.
void postAndPump(wxWindow* window, wxEvent& event);
// Shows the window and waits until it is on the screen.
bool showAndWait(wxWindow* window);
// Gives the top-level window the keyboard focus as a user would: where no
// window manager gives it, the pointer over the window does (placed this far
// from its bottom-right corner). Answers whether the focus came inside it.
bool focusWindow(wxWindow* window, wxPoint pointerFromBottomRight = wxPoint(10, 10));

// Runs `act` once on the first modal dialog of type T, once it holds the
// focus, from a timer (the dialog runs its own event loop).
template <typename T>
struct OnModal {
  explicit OnModal(std::function<void(T&)> act) {
    timer.Bind(wxEVT_TIMER, [this, act](wxTimerEvent&) {
      for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<T*>(window); dialog && dialog->IsModal() && !seen) {
          seen = true;
          focusWindow(dialog);
          pumpUntilIdle();
          act(*dialog);
        }
    });
    timer.Start(50);
  }
  wxTimer timer;
  bool seen = false;
};

// What the window paints in its erase-background handler, at the given size
// (default: its client size), rendered into a memory context.
wxImage renderErase(wxWindow* window, wxSize size = wxDefaultSize);
// The screen's pixels of the window's client area, read from the X server
// (ImageMagick's import); an invalid image when that fails.
wxImage grabClientArea(wxWindow* window);
// With VX5_SCREENSHOT_DIR set (make screenshots): the window as it is on the
// screen, into <dir>/<name>.png. Without it, nothing.
void screenshot(wxTopLevelWindow* window, const std::string& name);
// The same for the whole first display: the windows with the window
// manager's frames, where they stand.
void screenshotScreen(const std::string& name);

// The pixel's colour as 0xRRGGBB.
std::uint32_t pixelAt(const wxImage& image, int x, int y);

// PNG bytes of a plain picture of the size and colour.
std::vector<std::uint8_t> pngBytes(int width, int height, const wxColour& colour);
// Values for OEM trees built in memory.
void addBlob(OEM::Group& group, const std::string& name, const std::vector<std::uint8_t>& bytes);
void addPicture(OEM::Group& group, const std::string& name, int width, int height, const wxColour& colour);
void addInteger(OEM::Group& group, const std::string& name, int value);
void addBool(OEM::Group& group, const std::string& name, bool value);
void addString(OEM::Group& group, const std::string& name, const std::string& value);
// A font group ("Name", "Size", "Bold", "Italics", "Underline").
OEM::Group& addFontGroup(OEM::Group& parent, const std::string& name, const std::string& face, int size,
                         bool bold = false, bool italics = false, bool underline = false);

// Answers file and folder choosers with queued paths (an empty one cancels)
// and keeps every request; installed for its lifetime.
class ScriptedChooser : public WXUtils::FileChooser {
 public:
  ScriptedChooser();
  ~ScriptedChooser() override;
  void answer(const wxString& path) { FAnswers.push_back(path); }
  bool chooseFile(const WXUtils::FileChooserRequest& request, wxString& path) override;
  bool chooseFolder(const WXUtils::FileChooserRequest& request, wxString& path) override;
  const std::vector<WXUtils::FileChooserRequest>& requests() const { return FRequests; }

 private:
  bool next(const WXUtils::FileChooserRequest& request, wxString& path);
  std::deque<wxString> FAnswers;
  std::vector<WXUtils::FileChooserRequest> FRequests;
};

}  // namespace GuiTestKit
