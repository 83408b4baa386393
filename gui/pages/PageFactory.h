#pragma once

#include "WizardFlow.h"

class BasePage;
class VXController;
class wxWindow;

// The page widget of a wizard page, created for the controller with the main
// window's page area as parent, with the id, title, size and style of its
// page; null for pgNone. Pages whose own class is not built yet are
// placeholders.
BasePage* createPage(EPage page, wxWindow* parent, VXController& controller);

// The long work of a page, started by the first idle event after the page
// is on screen; each is given the current page, which is of that kind.
void refreshDeviceGrid(BasePage* devicePage);
void startScan(BasePage* scanPage);
void startSave(BasePage* savePage);
