#pragma once

class wxIconBundle;
class wxTopLevelWindow;

// The program's own icon at every size its resource folder holds
// ("icons/vx5-<N>.png", N from 16 to 256), read once; empty when none is
// there, and the window manager then shows its generic icon.
const wxIconBundle& programIcons();
// Gives the window those icons, for its title bar, task bar and switcher.
void useProgramIcon(wxTopLevelWindow& window);
