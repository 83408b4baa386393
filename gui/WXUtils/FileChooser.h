#pragma once

#include <wx/string.h>

class wxWindow;

namespace WXUtils {

// What a window asks when the user picks a file or a folder: the toolkit's
// dialog parameters.
struct FileChooserRequest {
  wxWindow* FParent = nullptr;
  wxString FMessage;
  wxString FDefaultDirectory;
  wxString FDefaultFile;    // files only
  wxString FWildcard;       // files only
  long FStyle = 0;          // wxFD_OPEN, wxFD_SAVE, wxFD_OVERWRITE_PROMPT ... or wxDD_* for folders
};

// The one way windows ask the user for a file or a folder, so that tests
// can answer instead of a modal dialog. GUI thread only.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // True and the chosen path, or false when the user cancelled.
  virtual bool chooseFile(const FileChooserRequest& request, wxString& path) = 0;
  virtual bool chooseFolder(const FileChooserRequest& request, wxString& path) = 0;
};

// The chooser in use: the toolkit's file and folder dialogs unless another
// was set.
FileChooser& fileChooser();
// Not owned; null restores the toolkit's dialogs.
void setFileChooser(FileChooser* chooser);

}  // namespace WXUtils
