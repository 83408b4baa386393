#include "ProgramIcon.h"

#include "Application/Controller.h"

#include <wx/filefn.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/toplevel.h>

#include <string>

namespace {

constexpr int iconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

wxIconBundle loadIcons(const std::string& folder) {
  wxIconBundle bundle;
  for (const int size : iconSizes) {
    const wxString file = wxString::FromUTF8(folder + "vx5-" + std::to_string(size) + ".png");
    if (!wxFileExists(file)) continue;
    wxImage image(file, wxBITMAP_TYPE_PNG);
    if (!image.IsOk()) continue;
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    bundle.AddIcon(icon);
  }
  return bundle;
}

}  // namespace

const wxIconBundle& programIcons() {
  // Read again only for another resource folder (tests start many programs).
  static std::string loadedFrom;
  static wxIconBundle icons;
  const Application::Controller* controller = Application::globalController;
  const std::string folder = controller ? controller->applicationResourcePath() + "/icons/" : std::string();
  // Read again also while none were found: an install may be completed later.
  if (folder != loadedFrom || icons.IsEmpty()) {
    loadedFrom = folder;
    icons = folder.empty() ? wxIconBundle() : loadIcons(folder);
  }
  return icons;
}

void useProgramIcon(wxTopLevelWindow& window) {
  if (!programIcons().IsEmpty()) window.SetIcons(programIcons());
}
