#include "DestinationChoice.h"

#include "Foundation/UnicodeConversion.h"
#include "MessageButtons.h"
#include "Translation/VariableSet.h"
#include "VXApp/DestinationModel.h"
#include "WXUtils/FileChooser.h"
#include "pages/PageHost.h"

#include <wx/dirdlg.h>

bool refuseDestination(PageHost& host, VXApp::DestinationModel& destination, const std::string& folder,
                       wxWindow* parent) {
  Translation::VariableSet variables;
  variables.add("Folder", folder);
  if (destination.isOnScannedDevice(folder)) {
    host.messageBox(host.expandw("PageReview.DestinationOnScannedDeviceMessage", variables),
                    host.expandw("PageReview.DestinationOnScannedDeviceTitle", Translation::VariableSet()),
                    mfOk | mfCentre, parent);
    return true;
  }
  const ErrorCodes::EResult refused = destination.checkSaveDestination(folder);
  if (refused == ErrorCodes::resOK) return false;
  variables.add("ErrorCode", refused);
  host.messageBox(host.expandw("PageReview.DestinationRefusedMessage", variables),
                  host.expandw("PageReview.DestinationRefusedTitle", Translation::VariableSet()), mfOk | mfCentre,
                  parent);
  return true;
}

bool chooseDestinationForRest(PageHost& host, VXApp::DestinationModel& destination, wxWindow* parent) {
  for (;;) {
    WXUtils::FileChooserRequest request;
    request.FParent = parent;
    request.FMessage = host.expandw("PageReview.DestinationDialogTitle", Translation::VariableSet());
    request.FDefaultDirectory = wxString(Utils::utf8ToWide(destination.saveDirectory()));
    request.FStyle = wxDD_DEFAULT_STYLE;
    wxString chosen;
    if (!WXUtils::fileChooser().chooseFolder(request, chosen) || chosen.empty()) return false;
    const std::string folder = Utils::wideToUtf8(chosen.ToStdWstring());
    if (refuseDestination(host, destination, folder, parent)) continue;
    destination.setSaveDirectory(folder);
    return true;
  }
}
