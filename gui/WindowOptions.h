#pragma once

#include <wx/dialog.h>

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxPanel;
class wxStaticText;
class WizardHost;

// The modal options dialog: the user interface's language, whether a scan
// reads the file systems for the files' names and, when opened with the debug
// options, the debug log switch and file. Nothing is stored
// before OK; the caller refreshes the main window when runModal answers true.
class WindowOptions : public wxDialog {
 public:
  static constexpr int idChoiceLanguage = 10801;
  static constexpr int idCBDebugLog = 10802;
  static constexpr int idPanelDebugLogFile = 10803;
  static constexpr int idButtonDebugLogFile = 10804;
  static constexpr int idButtonOK = 10805;
  static constexpr int idButtonCancel = 10806;
  static constexpr int idCBFileSystems = 10807;
  // What the modal loop answers for OK and for Cancel.
  static constexpr int resultOK = 4;
  static constexpr int resultCancel = 16;

  // The wizard that opens the window outlives it.
  WindowOptions(WizardHost& wizard, wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                const wxSize& size, long style);

  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
              long style);
  void createControls();
  // Fills, shows and applies the dialog; true when the user confirmed.
  bool runModal(bool withDebug);
  void updateButtons();
  void updateFromLNG();

  void OnChoiceLanguageSelected(wxCommandEvent& event);
  void OnCheckboxDebugLogClick(wxCommandEvent& event);
  void OnButtonDebugLogFileClick(wxCommandEvent& event);
  void OnButtonOKClick(wxCommandEvent& event);
  void OnButtonCancelClick(wxCommandEvent& event);

  wxBoxSizer* SizerLanguage = nullptr;
  wxStaticText* LabelLanguage = nullptr;
  wxChoice* ChoiceLanguage = nullptr;
  wxStaticText* LabelFileSystems = nullptr;
  wxCheckBox* CBFileSystems = nullptr;
  wxStaticText* LabelDebugLog = nullptr;
  wxCheckBox* CBDebugLog = nullptr;
  wxStaticText* LabelDebugLogFilePrefix = nullptr;
  wxPanel* PanelDebugLogFile = nullptr;
  wxStaticText* LabelDebugLogFileValue = nullptr;
  wxButton* ButtonDebugLogFile = nullptr;
  wxButton* ButtonOK = nullptr;
  wxButton* ButtonCancel = nullptr;

 private:
  WizardHost& FWizard;

  wxDECLARE_CLASS(WindowOptions);
  wxDECLARE_EVENT_TABLE();
};
