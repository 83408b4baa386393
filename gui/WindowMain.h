#pragma once

#include <wx/frame.h>

class BasePage;
class wxBoxSizer;
class wxButton;
class wxPanel;
class wxStaticText;

// The frame around the wizard: the page area that hosts the current page,
// the page's name and the Previous and Next buttons. The wizard controller
// owns the page flow; this window turns clicks into controller calls and
// refuses to close while recovery work runs. Owned by the toolkit.
class WindowMain : public wxFrame {
 public:
  WindowMain(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
             long style);

  // The parent of every page widget.
  wxPanel* pageArea() const { return FPageArea; }
  // Puts a page into the page area (proportion 1, expanded) and lays it out.
  void attachPage(BasePage* page);
  // Hides the page and takes it out of the page area; does not destroy it.
  void detachPage(BasePage* page);

  void applyOEM();
  void updateFromLNG();
  // Header and Next/Finish texts for the controller's current page.
  void updateStep();
  // Previous and Next follow the current page's isPreviousEnabled and
  // isNextEnabled; both are disabled without a page.
  void updateButtons();
  void updateState() {}

  static constexpr int idButtonPrevious = 10011;
  static constexpr int idButtonNext = 10012;

 private:
  void createControls();
  void OnCloseWindow(wxCloseEvent& event);
  void OnButtonpreviousClick(wxCommandEvent& event);
  void OnButtonnextClick(wxCommandEvent& event);

  wxPanel* FPageArea = nullptr;
  wxBoxSizer* FPageAreaSizer = nullptr;
  wxStaticText* FLabelPageName = nullptr;
  wxButton* FButtonPrevious = nullptr;
  wxButton* FButtonNext = nullptr;

  wxDECLARE_EVENT_TABLE();
};
