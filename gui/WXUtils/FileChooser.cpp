#include "WXUtils/FileChooser.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>

namespace WXUtils {

namespace {

class DialogChooser : public FileChooser {
 public:
  bool chooseFile(const FileChooserRequest& r, wxString& path) override {
    wxFileDialog dialog(r.FParent, r.FMessage, r.FDefaultDirectory, r.FDefaultFile,
                        r.FWildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : r.FWildcard, r.FStyle);
    if (dialog.ShowModal() != wxID_OK) return false;
    path = dialog.GetPath();
    return true;
  }
  bool chooseFolder(const FileChooserRequest& r, wxString& path) override {
    wxDirDialog dialog(r.FParent, r.FMessage, r.FDefaultDirectory, r.FStyle ? r.FStyle : long(wxDD_DEFAULT_STYLE));
    if (dialog.ShowModal() != wxID_OK) return false;
    path = dialog.GetPath();
    return true;
  }
};

DialogChooser dialogs;
FileChooser* current = &dialogs;

}  // namespace

FileChooser& fileChooser() { return *current; }

void setFileChooser(FileChooser* chooser) { current = chooser ? chooser : &dialogs; }

}  // namespace WXUtils
