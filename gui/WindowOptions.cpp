#include "WindowOptions.h"

#include "Foundation/PathNames.h"
#include "Foundation/UnicodeConversion.h"
#include "ProgramIcon.h"
#include "Translation/Translation.h"
#include "Translation/TranslationManager.h"
#include "VXApp/VXBaseController.h"
#include "WizardHost.h"
#include "WXUtils/EscapeKey.h"
#include "WXUtils/FileChooser.h"
#include "WXUtils/GuardedHandler.h"
#include "WXUtils/PlainPanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clntdata.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <set>
#include <string>

namespace {

const Translation::VariableSet noOptionsVariables;

}  // namespace

wxIMPLEMENT_CLASS(WindowOptions, wxDialog);

wxBEGIN_EVENT_TABLE(WindowOptions, wxDialog)
  EVT_CHOICE(WindowOptions::idChoiceLanguage, WindowOptions::OnChoiceLanguageSelected)
  EVT_CHECKBOX(WindowOptions::idCBDebugLog, WindowOptions::OnCheckboxDebugLogClick)
  EVT_BUTTON(WindowOptions::idButtonDebugLogFile, WindowOptions::OnButtonDebugLogFileClick)
  EVT_BUTTON(WindowOptions::idButtonWorkFolder, WindowOptions::OnButtonWorkFolderClick)
  EVT_BUTTON(WindowOptions::idButtonWorkFolderDefault, WindowOptions::OnButtonWorkFolderDefaultClick)
  EVT_BUTTON(WindowOptions::idButtonOK, WindowOptions::OnButtonOKClick)
  EVT_BUTTON(WindowOptions::idButtonCancel, WindowOptions::OnButtonCancelClick)
wxEND_EVENT_TABLE()

WindowOptions::WindowOptions(WizardHost& wizard, wxWindow* parent, wxWindowID id, const wxString& caption,
                             const wxPoint& pos, const wxSize& size, long style)
    : FWizard(wizard) {
  Create(parent, id, caption, pos, size, style);
}

bool WindowOptions::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style) {
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
  useProgramIcon(*this);
  // Escape presses the button that closes the window, Return the one that
  // accepts it (also from the check box, which would toggle).
  WXUtils::pressOnEscape(this, WindowOptions::idButtonCancel);
  WXUtils::pressOnReturn(this, WindowOptions::idButtonOK);
  createControls();
  Centre(wxBOTH);
  return true;
}

void WindowOptions::createControls() {
  const int rowFlags = wxALIGN_CENTER_VERTICAL | wxALL;
  const int buttonFlags = wxFIXED_MINSIZE | wxALIGN_CENTER_VERTICAL | wxALL;
  auto* top = new wxBoxSizer(wxVERTICAL);
  SetSizer(top);

  SizerLanguage = new wxBoxSizer(wxHORIZONTAL);
  top->Add(SizerLanguage, 0, wxEXPAND | wxALL, 5);
  LabelLanguage = new wxStaticText(this, wxID_STATIC, wxGetTranslation("LabelLanguage"));
  SizerLanguage->Add(LabelLanguage, 10, rowFlags, 5);
  ChoiceLanguage = new wxChoice(this, idChoiceLanguage, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0);
  SizerLanguage->Add(ChoiceLanguage, 20, rowFlags, 5);

  auto* fileSystemsRow = new wxBoxSizer(wxHORIZONTAL);
  top->Add(fileSystemsRow, 0, wxEXPAND | wxALL, 5);
  LabelFileSystems = new wxStaticText(this, wxID_STATIC, wxGetTranslation("LabelFileSystems"));
  fileSystemsRow->Add(LabelFileSystems, 10, rowFlags, 5);
  CBFileSystems = new wxCheckBox(this, idCBFileSystems, wxGetTranslation("CBFileSystems"));
  CBFileSystems->SetValue(true);
  fileSystemsRow->Add(CBFileSystems, 20, rowFlags, 5);

  auto* copyRow = new wxBoxSizer(wxHORIZONTAL);
  top->Add(copyRow, 0, wxEXPAND | wxALL, 5);
  LabelCopyFiles = new wxStaticText(this, wxID_STATIC, wxGetTranslation("LabelCopyFiles"));
  copyRow->Add(LabelCopyFiles, 10, rowFlags, 5);
  CBCopyFiles = new wxCheckBox(this, wxID_ANY, wxGetTranslation("CBCopyFiles"));
  copyRow->Add(CBCopyFiles, 20, rowFlags, 5);

  auto* workRow = new wxBoxSizer(wxHORIZONTAL);
  top->Add(workRow, 0, wxEXPAND | wxALL, 5);
  LabelWorkFolder = new wxStaticText(this, wxID_STATIC, wxGetTranslation("LabelWorkFolder"));
  workRow->Add(LabelWorkFolder, 10, rowFlags, 5);
  auto* workValue = new wxBoxSizer(wxHORIZONTAL);
  workRow->Add(workValue, 20, wxALIGN_CENTER_VERTICAL, 5);
  LabelWorkFolderValue = new wxStaticText(this, wxID_STATIC, wxGetTranslation("LabelWorkFolderValue"),
                                          wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
  workValue->Add(LabelWorkFolderValue, 1, rowFlags, 5);
  ButtonWorkFolder = new wxButton(this, idButtonWorkFolder, wxGetTranslation("ButtonWorkFolder"));
  workValue->Add(ButtonWorkFolder, 0, buttonFlags, 5);
  ButtonWorkFolderDefault = new wxButton(this, idButtonWorkFolderDefault, wxGetTranslation("ButtonWorkFolderDefault"));
  workValue->Add(ButtonWorkFolderDefault, 0, buttonFlags, 5);

  auto* debugRow = new wxBoxSizer(wxHORIZONTAL);
  top->Add(debugRow, 0, wxEXPAND | wxALL, 5);
  LabelDebugLog = new wxStaticText(this, wxID_STATIC, wxGetTranslation("LabelDebugLog"));
  debugRow->Add(LabelDebugLog, 10, rowFlags, 5);
  CBDebugLog = new wxCheckBox(this, idCBDebugLog, wxGetTranslation("CBDebugLog"));
  CBDebugLog->SetValue(false);
  debugRow->Add(CBDebugLog, 20, rowFlags, 5);

  auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
  top->Add(fileRow, 0, wxEXPAND | wxALL, 5);
  LabelDebugLogFilePrefix = new wxStaticText(this, wxID_STATIC, wxGetTranslation("LabelDebugLogFilePrefix"));
  fileRow->Add(LabelDebugLogFilePrefix, 10, rowFlags, 5);
  PanelDebugLogFile = new WXUtils::PlainPanel(this, idPanelDebugLogFile, wxDefaultPosition, wxDefaultSize,
                                              wxTAB_TRAVERSAL | wxNO_BORDER);
  fileRow->Add(PanelDebugLogFile, 20, wxALIGN_CENTER_VERTICAL, 5);
  auto* panelSizer = new wxBoxSizer(wxHORIZONTAL);
  PanelDebugLogFile->SetSizer(panelSizer);
  LabelDebugLogFileValue = new wxStaticText(PanelDebugLogFile, wxID_STATIC, wxGetTranslation("LabelDebugLogFileValue"),
                                            wxDefaultPosition, wxDefaultSize,
                                            wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
  LabelDebugLogFileValue->Wrap(9999);
  panelSizer->Add(LabelDebugLogFileValue, 1, rowFlags, 5);
  ButtonDebugLogFile = new wxButton(PanelDebugLogFile, idButtonDebugLogFile, wxGetTranslation("ButtonDebugLogFile"));
  panelSizer->Add(ButtonDebugLogFile, 0, buttonFlags, 5);

  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  top->Add(buttonRow, 0, wxALIGN_RIGHT | wxALL, 5);
  ButtonOK = new wxButton(this, idButtonOK, wxGetTranslation("ButtonOK"));
  buttonRow->Add(ButtonOK, 0, buttonFlags, 5);
  ButtonCancel = new wxButton(this, idButtonCancel, wxGetTranslation("ButtonCancel"));
  buttonRow->Add(ButtonCancel, 0, buttonFlags, 5);
}

bool WindowOptions::runModal(bool withDebug) {
  FWizard.applyStyle(this, "Main");
  FWizard.applyStyle(PanelDebugLogFile, "Main");
  for (wxWindow* button : {static_cast<wxWindow*>(ButtonOK), static_cast<wxWindow*>(ButtonCancel),
                           static_cast<wxWindow*>(ButtonDebugLogFile), static_cast<wxWindow*>(ButtonWorkFolder),
                           static_cast<wxWindow*>(ButtonWorkFolderDefault)})
    FWizard.applyStyle(button, "TextButton");
  for (wxWindow* label : {LabelLanguage, LabelFileSystems, LabelCopyFiles, LabelWorkFolder, LabelWorkFolderValue, LabelDebugLog,
                          LabelDebugLogFilePrefix, LabelDebugLogFileValue})
    FWizard.applyStyle(label, "GenericText");
  if (!withDebug) {
    LabelDebugLog->Hide();
    LabelDebugLogFilePrefix->Hide();
    CBDebugLog->Hide();
    PanelDebugLogFile->Hide();
    Fit();
  }

  VXApp::VXBaseController& application = FWizard.application();
  Translation::TranslationManager& translations = application.translations();
  const std::string language = translations.currentLanguage();
  const std::string logFile = application.debugLogFile();
  const bool logOn = application.debugLogEnabled();

  std::set<std::string> ids;
  translations.getLanguageIDs(ids);
  for (const std::string& id : ids) {
    const Translation::Translation* translation = translations.getTranslation(id);
    if (!translation) continue;
    ChoiceLanguage->Append(wxString(translation->info().getDisplayName()), new wxStringClientData(wxString::FromUTF8(id)));
    if (id == language) ChoiceLanguage->SetSelection(static_cast<int>(ChoiceLanguage->GetCount()) - 1);
  }
  CBDebugLog->SetValue(logOn);
  CBFileSystems->SetValue(application.isFileSystemScanEnabled());
  CBCopyFiles->SetValue(application.copiesEveryFoundFile());
  FWorkFolder = application.workFolder();
  LabelDebugLogFileValue->SetLabel(wxString(Utils::utf8ToWide(logFile)));
  if (ids.size() < 2) {
    LabelLanguage->Hide();
    ChoiceLanguage->Hide();
  }
  updateButtons();
  updateFromLNG();
  Fit();
  if (ShowModal() != resultOK) return false;

  // The log goes off before its new file is stored, and on again only when
  // ticked; both settings are written even with the debug rows hidden.
  application.setDebugLog(false);
  application.setDebugLogFile(Utils::wideToUtf8(LabelDebugLogFileValue->GetLabel().ToStdWstring()));
  application.setDebugLog(CBDebugLog->GetValue());
  application.setFileSystemScanEnabled(CBFileSystems->GetValue());
  application.setCopyEveryFoundFile(CBCopyFiles->GetValue());
  application.setWorkFolder(FWorkFolder);
  const int selected = ChoiceLanguage->GetSelection();
  if (selected != wxNOT_FOUND) {
    auto* id = static_cast<wxStringClientData*>(ChoiceLanguage->GetClientObject(static_cast<unsigned>(selected)));
    application.setLanguage(Utils::wideToUtf8(id->GetData().ToStdWstring()));
  }
  return true;
}

void WindowOptions::updateButtons() {
  const bool logOn = CBDebugLog->GetValue();
  LabelDebugLogFileValue->Enable(logOn);
  LabelDebugLogFilePrefix->Enable(logOn);
  ButtonDebugLogFile->Enable(logOn);
  ButtonOK->Enable(ChoiceLanguage->GetSelection() != wxNOT_FOUND &&
                   !(logOn && LabelDebugLogFileValue->GetLabel().empty()));
}

void WindowOptions::updateFromLNG() {
  auto text = [&](const char* id) { return wxString(FWizard.application().expandw(id, noOptionsVariables)); };
  LabelLanguage->SetLabel(text("WindowOptions.LabelLanguage"));
  LabelFileSystems->SetLabel(text("WindowOptions.LabelFileSystems"));
  CBFileSystems->SetLabel(wxEmptyString);
  LabelCopyFiles->SetLabel(text("WindowOptions.LabelCopyEveryFoundFile"));
  CBCopyFiles->SetLabel(wxEmptyString);
  LabelWorkFolder->SetLabel(text("WindowOptions.LabelWorkFolder"));
  ButtonWorkFolder->SetLabel(text("WindowOptions.ButtonWorkFolder"));
  ButtonWorkFolderDefault->SetLabel(text("WindowOptions.ButtonWorkFolderDefault"));
  showWorkFolder();
  LabelDebugLog->SetLabel(text("WindowOptions.LabelDebugLog"));
  CBDebugLog->SetLabel(wxEmptyString);
  LabelDebugLogFilePrefix->SetLabel(text("WindowOptions.LabelDebugLogFile"));
  ButtonDebugLogFile->SetLabel(text("WindowOptions.ButtonDebugLogFile"));
  ButtonOK->SetLabel(text("WindowOptions.ButtonOK"));
  ButtonCancel->SetLabel(text("WindowOptions.ButtonCancel"));
  SetTitle(text("WindowOptions.Title"));
}

void WindowOptions::OnChoiceLanguageSelected(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("WindowOptions::OnChoiceLanguageSelected", [&] {
    updateFromLNG();
    updateButtons();
  });
}

void WindowOptions::OnCheckboxDebugLogClick(wxCommandEvent& event) {
  event.StopPropagation();
  updateButtons();
}

void WindowOptions::OnButtonDebugLogFileClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("WindowOptions::OnButtonDebugLogFileClick", [&] {
    const std::string path = Utils::wideToUtf8(LabelDebugLogFileValue->GetLabel().ToStdWstring());
    WXUtils::FileChooserRequest request;
    request.FParent = this;
    request.FMessage = FWizard.application().expandw("WindowOptions.DebugLogBrowseMessage", noOptionsVariables);
    request.FDefaultDirectory = wxString::FromUTF8(Files::directoryOf(path));
    request.FDefaultFile = wxString::FromUTF8(Files::fileNameOf(path));
    request.FWildcard = "*.LOG";
    request.FStyle = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    wxString chosen;
    // A cancelled selector leaves the path as it was.
    if (!WXUtils::fileChooser().chooseFile(request, chosen) || chosen.empty()) return;
    LabelDebugLogFileValue->SetLabel(chosen);
    updateButtons();
  });
}

void WindowOptions::showWorkFolder() {
  LabelWorkFolderValue->SetLabel(
      FWorkFolder.empty() ? wxString(FWizard.application().expandw("WindowOptions.WorkFolderDefault", noOptionsVariables))
                          : wxString::FromUTF8(FWorkFolder));
  ButtonWorkFolderDefault->Enable(!FWorkFolder.empty());
}

void WindowOptions::OnButtonWorkFolderClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("WindowOptions::OnButtonWorkFolderClick", [&] {
    WXUtils::FileChooserRequest request;
    request.FParent = this;
    request.FMessage = FWizard.application().expandw("WindowOptions.WorkFolderBrowseMessage", noOptionsVariables);
    request.FDefaultDirectory = wxString::FromUTF8(FWorkFolder);
    request.FStyle = wxDD_DEFAULT_STYLE;
    wxString chosen;
    // A cancelled selector leaves the folder as it was.
    if (!WXUtils::fileChooser().chooseFolder(request, chosen) || chosen.empty()) return;
    FWorkFolder = chosen.utf8_string();
    showWorkFolder();
    Layout();
  });
}

void WindowOptions::OnButtonWorkFolderDefaultClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("WindowOptions::OnButtonWorkFolderDefaultClick", [&] {
    FWorkFolder.clear();
    showWorkFolder();
    Layout();
  });
}

void WindowOptions::OnButtonOKClick(wxCommandEvent& event) {
  event.StopPropagation();
  EndModal(resultOK);
}

void WindowOptions::OnButtonCancelClick(wxCommandEvent& event) {
  event.StopPropagation();
  EndModal(resultCancel);
}
