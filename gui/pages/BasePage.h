#pragma once

#include "WXUtils/GradientPanel.h"

class PageHost;

// The base of every wizard page: the wizard controller creates a page when
// the wizard enters it, calls these hooks at fixed moments and deletes the
// page when the wizard leaves it, so each visit starts from a fresh page.
// applyOEM and updateFromLNG may run again on the same controls (after the
// options window was accepted). GUI thread only.
class BasePage : public WXUtils::GradientPanel {
 public:
  BasePage() { Init(); }
  BasePage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    Init();
    Create(parent, id, pos, size, style);
  }
  ~BasePage() override = default;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

  // Styles, pictures and switches of the OEM file; an OEM value the page
  // needs and the file lacks raises OEM::OEMError.
  virtual void applyOEM() = 0;
  virtual void updateFromLNG() = 0;
  virtual void updateButtons() = 0;
  virtual void updateState() = 0;
  // Asked on every button refresh of the main window: cheap, no side effects.
  virtual bool isPreviousEnabled() { return true; }
  virtual bool isNextEnabled() { return true; }
  // The page's work (the search, the saving) has ended: the header stops
  // saying it is under way. Cheap, no side effects.
  virtual bool isWorkDone() const { return false; }
  // False keeps the wizard on this page; may ask a modal question.
  virtual bool onPrevious() { return true; }
  virtual bool onNext() { return true; }
  // The page's share of the controller's 50 ms tick.
  virtual void onTimer() {}

 protected:
  // A page is made for the wizard, which outlives its pages; the page's own
  // needs of the application layer come through its page model.
  explicit BasePage(PageHost& host) : FHost(&host) { Init(); }
  // Only for pages made with a host.
  PageHost& host() const { return *FHost; }

  void Init() {}
  void CreateControls();

 private:
  PageHost* FHost = nullptr;

  wxDECLARE_ABSTRACT_CLASS(BasePage);
  wxDECLARE_EVENT_TABLE();
};
