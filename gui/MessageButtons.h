#pragma once

#include <vector>

// Button flags of the message window; the values of the toolkit's message
// box style flags. The answer of a message box is the flag of the pressed
// button.
enum EMessageFlag : unsigned {
  mfCentre = 0x01,     // accepted, changes nothing: the window is always centred
  mfYes = 0x02,
  mfOk = 0x04,
  mfNo = 0x08,
  mfCancel = 0x10,
  mfNoDefault = 0x80,  // the No button takes the keyboard focus
  // The Cancel button takes the keyboard focus: Return keeps what a
  // confirming answer would throw away.
  mfCancelDefault = 0x80000000u,
};

// The window id the wizard controller gives every message window, inside
// the main window's block, and the id of its first button.
constexpr int messageWindowId = 10034;
constexpr int messageFirstButtonId = 30000;

struct MessageButton {
  int FId;
  EMessageFlag FFlag;
  const char* FLabelKey;  // "MessageBox.Yes" ...
  bool FFocused;  // the default: it has the keyboard focus, Return presses it
  bool FEscape;   // Escape presses it
};

// The buttons that `flags` asks for, left to right as Yes, No, Ok, Cancel,
// their ids consecutive from 30000 among those present. Flags without a
// button give none: only the close box then ends the window. Escape presses
// the answer that changes nothing: Cancel, else No, else a lone Ok.
std::vector<MessageButton> messageButtons(unsigned flags);
