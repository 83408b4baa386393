#pragma once

#include "Foundation/OpenWithSystem.h"

#include <string>

class wxWindow;

// Hands a file, folder or address to the desktop's opener, and says in a
// message why when it cannot: the target is not there, there is no opener,
// or the opener gives up at once (no program set up for that kind of target,
// or that program failed), or finds no program at all however long it takes
// (see openerEndWorthTelling). The opener's end is told later, on the GUI
// thread, over the main window. `launcher` stands in for the real start in
// tests, which hands it any target as it is (nothing is checked, no early
// end told); empty: the real one. GUI thread only.
void openAndTell(const std::string& target, const std::string& folder, wxWindow* parent,
                 const Utils::Launcher& launcher = {});

// How long an opener that fails is taken to fail "at once".
constexpr int openerWatchMs = 4000;

// From now on an opener's failure is no longer told: the application is
// ending, and a reaping thread must not queue calls on it. Called from the
// application's OnExit.
void stopTellingOpenerFailures();
