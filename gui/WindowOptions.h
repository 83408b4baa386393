#pragma once

#include <wx/dialog.h>

#include <string>

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxPanel;
class wxStaticText;
class WizardHost;

// The modal options dialog: the user interface's language, whether a scan
// reads the file systems for the files' names, the folder for the work files
// (the user's temporary folder unless one is chosen) and, when opened with the debug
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
  static constexpr int idButtonWorkFolder = 10808;
  static constexpr int idButtonWorkFolderDefault = 10809;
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
  void OnButtonWorkFolderClick(wxCommandEvent& event);
  void OnButtonWorkFolderDefaultClick(wxCommandEvent& event);
  void OnButtonOKClick(wxCommandEvent& event);
  void OnButtonCancelClick(wxCommandEvent& event);

  wxBoxSizer* SizerLanguage = nullptr;
  wxStaticText* LabelLanguage = nullptr;
  wxChoice* ChoiceLanguage = nullptr;
  wxStaticText* LabelFileSystems = nullptr;
  wxCheckBox* CBFileSystems = nullptr;
  wxStaticText* LabelCopyFiles = nullptr;
  wxCheckBox* CBCopyFiles = nullptr;
  wxStaticText* LabelWorkFolder = nullptr;
  wxStaticText* LabelWorkFolderValue = nullptr;
  wxButton* ButtonWorkFolder = nullptr;
  wxButton* ButtonWorkFolderDefault = nullptr;
  wxStaticText* LabelDebugLog = nullptr;
  wxCheckBox* CBDebugLog = nullptr;
  wxStaticText* LabelDebugLogFilePrefix = nullptr;
  wxPanel* PanelDebugLogFile = nullptr;
  wxStaticText* LabelDebugLogFileValue = nullptr;
  wxButton* ButtonDebugLogFile = nullptr;
  wxButton* ButtonOK = nullptr;
  wxButton* ButtonCancel = nullptr;

 private:
  // Shows the chosen work folder, or says that the temporary folder is used.
  void showWorkFolder();

  WizardHost& FWizard;
  std::string FWorkFolder;  // as chosen in the window; empty: none

  wxDECLARE_CLASS(WindowOptions);
  wxDECLARE_EVENT_TABLE();
};
