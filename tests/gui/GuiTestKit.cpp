#include "gui/GuiTestKit.h"

#include "Configuration/OEM/Group.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace GuiTestKit {

namespace {

// Whether the toolkit's queue holds anything (input, window-system events,
// its own sources), with or without a loop running.
bool toolkitPending() {
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) return loop->Pending();
  // A loop that is not running answers for the toolkit's queue all the same.
  return wxGUIEventLoop().Pending();
}

void dispatchOnce() {
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
    while (loop->Pending()) loop->Dispatch();
  }
  wxTheApp->ProcessPendingEvents();
  wxYield();
}

// Runs a program with its arguments (no shell); true when it exited with 0.
bool run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The X server's pixels of a screen rectangle, into a PNG file.
bool importRect(const wxRect& r, const std::string& file) {
  const std::string geometry =
      std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y);
  return run({"import", "-silent", "-window", "root", "-crop", geometry, "+repage", "png:" + file});
}

}  // namespace

void pumpPending() { dispatchOnce(); }

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return condition();
    dispatchOnce();
    wxTheApp->ProcessIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

namespace {

// GTK lays out and paints on its frame clock (at most 60 frames a second), a
// timer of its own that the queue shows only once it is due: a turn of a
// timer a little longer than a frame lets the frame asked for before it pass.
constexpr int framePeriodMs = 20;

// Nothing pending and no window asking for more idle time, twice in a row:
// an idle handler may queue work (a call, a deletion) that the next round runs.
bool pumpUntilQuiet(std::chrono::steady_clock::time_point end) {
  int quietRounds = 0;
  while (quietRounds < 2) {
    if (std::chrono::steady_clock::now() >= end) return false;
    const bool busy = toolkitPending() || wxTheApp->HasPendingEvents();
    dispatchOnce();
    const bool moreIdle = wxTheApp->ProcessIdle();
    quietRounds = busy || moreIdle ? 0 : quietRounds + 1;
    if (quietRounds == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

bool pumpUntilIdle(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int frameTurns = 0;
  wxTimer frame;
  frame.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++frameTurns; });
  bool rested = pumpUntilQuiet(end);
  if (rested) {
    // The frame the work so far asked for, then what it led to.
    frame.StartOnce(framePeriodMs);
    rested = pumpUntil([&] { return frameTurns > 0; },
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            end - std::chrono::steady_clock::now())
                                            .count())) &&
             pumpUntilQuiet(end);
  }
  frame.Stop();
  if (!rested) ADD_FAILURE() << "the events did not come to rest within " << timeoutMs << " ms";
  return rested;
}

bool pumpTimerTurns(int periodMs, int turns, int timeoutMs) {
  int fired = 0;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++fired; });
  timer.Start(periodMs);
  const bool done = pumpUntil([&] { return fired >= turns; }, timeoutMs);
  timer.Stop();
  if (!done) ADD_FAILURE() << "a " << periodMs << " ms timer fired " << fired << " of " << turns << " times";
  return done;
}

namespace {

// Watches the key presses the program is handed, whichever window they go
// to, for as long as it exists. A press comes to the filter before any
// handler, as a char hook or a key-down (or both): its handling has run once
// the loop has dispatched it. Releases are no sign: a key whose press closes
// a window or ends an edit is released over no window of the program.
class KeyPresses : public wxEventFilter {
 public:
  explicit KeyPresses(int key) : FKey(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key) {
    wxEvtHandler::AddFilter(this);
  }
  ~KeyPresses() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if ((type == wxEVT_KEY_DOWN || type == wxEVT_CHAR_HOOK) && static_cast<wxKeyEvent&>(event).GetKeyCode() == FKey)
      FSeen = true;
    return Event_Skip;
  }
  bool seen() const { return FSeen; }

 private:
  int FKey;
  bool FSeen = false;
};

void waitForInput(const std::function<bool()>& arrived, const std::string& what) {
  if (!pumpUntil(arrived, waitDeadlineMs))
    ADD_FAILURE() << what << " did not arrive within " << waitDeadlineMs << " ms";
  pumpUntilIdle();
}

}  // namespace

void moveMouseAndWait(wxUIActionSimulator& simulator, wxPoint screen) {
  // The server keeps the pointer on the screen.
  const wxSize size = wxGetDisplaySize();
  screen.x = std::clamp(screen.x, 0, size.x - 1);
  screen.y = std::clamp(screen.y, 0, size.y - 1);
  simulator.MouseMove(screen);
  // The server answers where the pointer is after the motion events it sent.
  waitForInput([&] { return wxGetMouseState().GetPosition() == screen; },
               "the pointer at " + std::to_string(screen.x) + "," + std::to_string(screen.y));
}

void mouseDownAndWait(wxUIActionSimulator& simulator) {
  simulator.MouseDown();
  waitForInput([] { return wxGetMouseState().LeftIsDown(); }, "the left button's press");
}

void mouseUpAndWait(wxUIActionSimulator& simulator) {
  simulator.MouseUp();
  waitForInput([] { return !wxGetMouseState().LeftIsDown(); }, "the left button's release");
}

void clickAndWait(wxUIActionSimulator& simulator) {
  mouseDownAndWait(simulator);
  mouseUpAndWait(simulator);
}

void charAndWait(wxUIActionSimulator& simulator, int key, int modifiers) {
  KeyPresses presses(key);
  simulator.Char(key, modifiers);
  waitForInput([&] { return presses.seen(); }, "the key " + std::to_string(key));
}

void textAndWait(wxUIActionSimulator& simulator, const char* text) {
  const std::string typed(text);
  if (typed.empty()) return;
  // The server sends the keys in order: the last one's press comes last.
  KeyPresses presses(static_cast<unsigned char>(typed.back()));
  simulator.Text(text);
  waitForInput([&] { return presses.seen(); }, "the text \"" + typed + "\"");
}

void postAndPump(wxWindow* window, wxEvent& event) {
  wxPostEvent(window->GetEventHandler(), event);
  dispatchOnce();
}

bool showAndWait(wxWindow* window) {
  window->Show();
  const bool shown = pumpUntil([&] { return window->IsShownOnScreen(); });
  // Let the first paint through.
  window->Refresh();
  window->Update();
  return pumpUntilIdle() && shown;
}

bool focusWindow(wxWindow* window, wxPoint pointerFromBottomRight) {
  wxUIActionSimulator().MouseMove(window->GetScreenRect().GetBottomRight() - pointerFromBottomRight);
  window->Raise();
  // The toolkit puts its focus in a new window at once; a window manager
  // gives the window the keyboard a moment later, and a key sent before then
  // goes to the window behind (seen on a loaded machine under metacity).
  wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
  return pumpUntil([&] { return window->IsDescendant(wxWindow::FindFocus()) && (top == nullptr || top->IsActive()); },
                   10000);
}

wxImage renderErase(wxWindow* window, wxSize size) {
  if (size == wxDefaultSize) size = window->GetClientSize();
  wxBitmap bitmap(size.x, size.y, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(255, 0, 255)));  // shows what the handler left alone
    dc.Clear();
    wxEraseEvent event(window->GetId(), &dc);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
  }
  return bitmap.ConvertToImage();
}

wxImage grabClientArea(wxWindow* window) {
  window->Update();
  const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
  TestKit::TempDir dir;
  const std::string file = dir.path() + "/grab.png";
  if (!importRect(wxRect(origin, window->GetClientSize()), file)) return wxImage();
  wxLogNull quiet;
  return wxImage(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
}

void screenshot(wxTopLevelWindow* window, const std::string& name) {
  const char* folder = std::getenv("VX5_SCREENSHOT_DIR");
  if (!folder || !*folder) return;
  if (!window->IsShownOnScreen()) showAndWait(window);
  window->Raise();
  // Everything repainted now: under a busy window manager a part the frame
  // grew into could still show the screen's old pixels when taken.
  window->Refresh();
  window->Update();
  pumpUntilIdle();
  const std::string file = std::string(folder) + "/" + name + ".png";
  EXPECT_TRUE(importRect(window->GetScreenRect(), file)) << file;
}

void screenshotScreen(const std::string& name) {
  const char* folder = std::getenv("VX5_SCREENSHOT_DIR");
  if (!folder || !*folder) return;
  pumpUntilIdle();
  const std::string file = std::string(folder) + "/" + name + ".png";
  EXPECT_TRUE(importRect(wxDisplay(0u).GetGeometry(), file)) << file;
}

std::uint32_t pixelAt(const wxImage& image, int x, int y) {
  return (std::uint32_t(image.GetRed(x, y)) << 16) | (std::uint32_t(image.GetGreen(x, y)) << 8) | image.GetBlue(x, y);
}

std::vector<std::uint8_t> pngBytes(int width, int height, const wxColour& colour) {
  wxImage image(width, height);
  image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
  wxMemoryOutputStream out;
  EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
  std::vector<std::uint8_t> bytes(out.GetSize());
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

void addBlob(OEM::Group& group, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  group.removeValue(name);
  group.addValue(name, Utils::StaticVariant(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void addPicture(OEM::Group& group, const std::string& name, int width, int height, const wxColour& colour) {
  addBlob(group, name, pngBytes(width, height, colour));
}

void addInteger(OEM::Group& group, const std::string& name, int value) {
  group.removeValue(name);
  group.addValue(name, Utils::StaticVariant(value));
}

void addBool(OEM::Group& group, const std::string& name, bool value) {
  group.removeValue(name);
  group.addValue(name, Utils::StaticVariant(value));
}

void addString(OEM::Group& group, const std::string& name, const std::string& value) {
  group.removeValue(name);
  group.addValue(name, Utils::StaticVariant(value));
}

OEM::Group& addFontGroup(OEM::Group& parent, const std::string& name, const std::string& face, int size, bool bold,
                         bool italics, bool underline) {
  if (parent.groupIndex(name) < 0) parent.addGroup(name);
  OEM::Group& font = *parent.group(parent.groupIndex(name));
  addString(font, "Name", face);
  addInteger(font, "Size", size);
  addBool(font, "Bold", bold);
  addBool(font, "Italics", italics);
  addBool(font, "Underline", underline);
  return font;
}

ScriptedChooser::ScriptedChooser() { WXUtils::setFileChooser(this); }
ScriptedChooser::~ScriptedChooser() { WXUtils::setFileChooser(nullptr); }

bool ScriptedChooser::next(const WXUtils::FileChooserRequest& request, wxString& path) {
  FRequests.push_back(request);
  if (FAnswers.empty()) {
    ADD_FAILURE() << "a chooser was opened that the test did not answer: " << request.FMessage.utf8_str().data();
    return false;
  }
  path = FAnswers.front();
  FAnswers.pop_front();
  return !path.empty();
}

bool ScriptedChooser::chooseFile(const WXUtils::FileChooserRequest& request, wxString& path) {
  return next(request, path);
}

bool ScriptedChooser::chooseFolder(const WXUtils::FileChooserRequest& request, wxString& path) {
  return next(request, path);
}

}  // namespace GuiTestKit
