#pragma once

#include <string>
#include <vector>

// How many average characters a line of the message window holds before it
// wraps: a line that reads comfortably, like the system's own message boxes.
constexpr int messageLineCharacters = 60;

struct MessageLayout {
  std::vector<std::wstring> lines;
  int wrapWidth = 0;
};

// The lines the message window shows for `text`, given each character's width
// (pixels) and the room the screen leaves for the text (the window's frame,
// borders and button row already taken off). Lines wrap at
// messageLineCharacters average characters, or the available width when
// that is less; a text taller than the available height first wraps at the
// whole available width, and whatever still does not fit is cut, its last
// shown line then an ellipsis, so the buttons stay on the screen. Line feeds
// end lines; nothing else of the text is dropped.
MessageLayout layoutMessage(const std::wstring& text, const std::vector<int>& widths, int averageCharWidth,
                            int availableWidth, int lineHeight, int availableHeight);

// Room the window manager's title bar takes beside the title: its buttons
// and margins (close, and often minimise and maximise).
constexpr int titleBarButtonsRoom = 128;

// The least client width of the message window: wide enough that the title
// (titleWidth pixels in the title bar's font) stands whole beside the title
// bar's buttons, no wider than the screen's room; contentWidth when that is
// already wider.
int messageClientWidth(int contentWidth, int titleWidth, int availableWidth);
