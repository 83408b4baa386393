#pragma once

#include <string>
#include <vector>

class wxWindow;

// What no text on screen may hold, checked over the widget tree of every
// window the GUI tests show.
namespace ShownTexts {

// The faults of one text: a language key (a key family of the shipped
// language files followed by a dot, "WindowMain.Title", "PageSave.Label..."),
// the name a control was created with ("LabelStatus", "Static text"), a
// missing text or variable ("[UDS:", "[UDV:") or markup left over ("$(",
// "${", "$["). Empty when the text is fine.
std::vector<std::string> faultsIn(const std::string& text);
// The window's and its shown children's labels and titles with a fault, as
// "<class> \"<text>\": <fault>".
std::vector<std::string> faultsOf(wxWindow* window);
// Looks at every shown top-level window, at most every 50 ms, and fails the
// running test once for each faulty text; the test application calls it
// whenever the toolkit is idle, so every state any GUI test reaches and
// lets the screen show is checked.
void watch();
// Stops the watch while it lives: for a test that plants faults on purpose.
class Pause {
 public:
  Pause();
  ~Pause();
  Pause(const Pause&) = delete;
  Pause& operator=(const Pause&) = delete;
};

}  // namespace ShownTexts
