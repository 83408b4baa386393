#pragma once

#include <string>

class PageHost;
class wxWindow;
namespace VXApp {
class DestinationModel;
}

// The destination folder as the wizard's pages check and choose it: the
// questions through the page host, the folder through the destination model.
// GUI thread only.

// Whether the folder is refused for the files still to be saved: on the
// searched device, or one that cannot take them (missing and not makeable,
// not writable, too small). The user is told why at once, over `parent`.
bool refuseDestination(PageHost& host, VXApp::DestinationModel& destination, const std::string& folder,
                       wxWindow* parent);

// Lets the user choose another destination for the files not saved yet,
// starting at the current one; a refused folder is explained and the choice
// offered again. True once an acceptable folder is set, false when the user
// cancels (the destination then stays).
bool chooseDestinationForRest(PageHost& host, VXApp::DestinationModel& destination, wxWindow* parent);
