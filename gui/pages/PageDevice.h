#pragma once

#include "WXUtils/WXPushButtonController.h"
#include "WXUtils/WXToggleButtonController.h"
#include "pages/BasePage.h"

#include <string>

namespace OEM {
class Configuration;
}
namespace VXApp {
class DevicePageModel;
}
class PageHost;
class wxBitmapButton;
class wxGrid;
class wxGridEvent;
class wxIdleEvent;
class wxStaticBitmap;
namespace WXUtils {
class TransparentBitmap;
class TransparentText;
}  // namespace WXUtils

// Wizard page 2: the devices the scan can read (disks, volumes, registered
// image files) as a themed one-column list that mirrors the controller's
// visible device list, and three picture buttons: show all devices, open an
// image file as a device, and copy the selected device into a new image file
// first. The page model owns the devices, their order and the selection
// ("SelectedDevice"); the page shows them and hands choices back at once.
// Child windows belong to the page; the pointers are null until
// CreateControls. GUI thread only.
class PageDevice : public BasePage {
 public:
  static constexpr int idPage = 10400;
  static constexpr int idGridDevices = 10401;
  static constexpr int idButtonShowAllDevices = 10402;
  static constexpr int idButtonOpenFile = 10403;
  static constexpr int idButtonSaveFile = 10404;
  static constexpr int idDialogSave = 11100;

  // The host and the model outlive the page.
  PageDevice(PageHost& host, VXApp::DevicePageModel& model, wxWindow* parent, wxWindowID id = idPage,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
             long style = wxTAB_TRAVERSAL);
  ~PageDevice() override = default;

  bool Create(wxWindow* parent, wxWindowID id = idPage, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxSize(400, 300), long style = wxTAB_TRAVERSAL);

  // Installs a new renderer on every run: the options window may run it again.
  void applyOEM() override;
  void updateFromLNG() override;
  void updateButtons() override;
  void updateState() override;
  // A selected device the model still knows, listed or not.
  bool isNextEnabled() override;
  // A device only root may read: offers the restart with administrator
  // rights and stays on the page.
  bool onNext() override;

  // Rebuilds the rows from the model's visible device list; after a
  // device rescan and after an image file was registered.
  void refreshList();

  WXUtils::TransparentText* labelDeviceListHeader;
  WXUtils::TransparentBitmap* bitmapImage;
  wxGrid* gridDevices;
  wxBitmapButton* buttonShowAllDevices;
  WXUtils::TransparentText* labelShowAllDevices;
  wxBitmapButton* buttonOpenFile;
  WXUtils::TransparentText* labelOpenFile;
  wxBitmapButton* buttonSaveFile;
  WXUtils::TransparentText* labelSaveFile;
  wxStaticBitmap* bitmapDeviceListFooter;
  WXUtils::TransparentText* labelDeviceListFooter;

 private:
  // The host's OEM tree; a value the page needs and the tree lacks
  // raises OEM::OEMError.
  OEM::Configuration& oem() const;
  int oemInteger(const std::string& path) const;
  bool oemBool(const std::string& path) const;
  void Init();
  void CreateControls();
  void openImageFile();
  void saveImageFile();

  void OnIdle(wxIdleEvent& event);
  void OnGridSelectCell(wxGridEvent& event);
  void OnGridSize(wxSizeEvent& event);
  // The row of the model's device, -1 when none is listed; Space and
  // Return choose the cursor's row (ListKeyRule.h).
  int chosenDeviceRow() const;
  void chooseDevice(int row);
  void OnButtonShowAllDevicesClick(wxCommandEvent& event);
  void OnButtonOpenFileClick(wxCommandEvent& event);
  void OnButtonSaveFileClick(wxCommandEvent& event);

  // Destroyed in the reverse order: toggle, save, open.
  WXUtils::WXPushButtonController openFileController;
  WXUtils::WXPushButtonController saveFileController;
  WXUtils::WXToggleButtonController showAllDevicesController;
  VXApp::DevicePageModel& FModel;
  // An open-image request waits for the next idle event; several clicks
  // before it open one dialog.
  bool openFilePending;
  // Rebuilding rows moves the grid's cursor; that is no choice of the user's.
  bool FRefreshing;

  wxDECLARE_CLASS(PageDevice);
  wxDECLARE_EVENT_TABLE();
};
