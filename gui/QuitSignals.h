#pragma once

// SIGTERM and SIGINT end the program as a normal quit does (settings
// written, work folder removed). The handler only writes a byte into a pipe;
// the event loop watches the pipe's other end and asks the main window to
// quit (VX5App). Nothing else runs inside the handler.
namespace QuitSignals {

// Installs the handlers; answers the pipe's read end (-1 when it failed).
[[nodiscard]] int install();
// Reads what the handler wrote; true when a signal came since the last call.
bool drain();
// Restores the default handlers and closes the pipe.
void uninstall();

}  // namespace QuitSignals
