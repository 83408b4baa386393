#include "DestinationChoice.h"

#include "Foundation/UnicodeConversion.h"
#include "MessageButtons.h"
#include "Translation/VariableSet.h"
#include "VXController.h"
#include "WXUtils/FileChooser.h"

#include <wx/dirdlg.h>

bool refuseDestination(VXController& c, const std::string& folder, wxWindow* parent) {
  Translation::VariableSet variables;
  variables.add("Folder", folder);
  if (c.isOnScannedDevice(folder)) {
    c.messageBox(c.expandw("PageReview.DestinationOnScannedDeviceMessage", variables),
                 c.expandw("PageReview.DestinationOnScannedDeviceTitle", Translation::VariableSet()),
                 mfOk | mfCentre, parent);
    return true;
  }
  const ErrorCodes::EResult refused = c.checkSaveDestination(folder);
  if (refused == ErrorCodes::resOK) return false;
  variables.add("ErrorCode", refused);
  c.messageBox(c.expandw("PageReview.DestinationRefusedMessage", variables),
               c.expandw("PageReview.DestinationRefusedTitle", Translation::VariableSet()), mfOk | mfCentre, parent);
  return true;
}

bool chooseDestinationForRest(VXController& c, wxWindow* parent) {
  for (;;) {
    WXUtils::FileChooserRequest request;
    request.FParent = parent;
    request.FMessage = c.expandw("PageReview.DestinationDialogTitle", Translation::VariableSet());
    request.FDefaultDirectory = wxString(Utils::utf8ToWide(c.saveDirectory()));
    request.FStyle = wxDD_DEFAULT_STYLE;
    wxString chosen;
    if (!WXUtils::fileChooser().chooseFolder(request, chosen) || chosen.empty()) return false;
    const std::string folder = Utils::wideToUtf8(chosen.ToStdWstring());
    if (refuseDestination(c, folder, parent)) continue;
    c.setSaveDirectory(folder);
    return true;
  }
}
