#include "pages/PageReview.h"

#include "Configuration/OEM/Configuration.h"
#include "Engine/Device.h"
#include "Foundation/UnicodeConversion.h"
#include "Image/Picture.h"
#include "DestinationChoice.h"
#include "MessageButtons.h"
#include "Translation/VariableSet.h"
#include "VXApp/ReviewPageModel.h"
#include "WXUtils/FileChooser.h"
#include "WXUtils/GradientPanel.h"
#include "WXUtils/GuardedHandler.h"
#include "WXUtils/OEMStyling.h"
#include "WXUtils/PictureBitmap.h"
#include "WXUtils/TransparentPanel.h"
#include "WXUtils/TransparentText.h"
#include "pages/PageHost.h"
#include "pages/ReviewTexts.h"

#include <wx/bmpbuttn.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dirdlg.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <array>

namespace {

constexpr long reviewPanelStyle = wxTAB_TRAVERSAL | wxBORDER_NONE;

WXUtils::GradientPanel* newArea(wxWindow* parent, wxWindowID id, const wxColour& colour) {
  auto* panel = new WXUtils::GradientPanel(parent, id, wxDefaultPosition, wxDefaultSize, reviewPanelStyle, "panel");
  panel->SetBackgroundColour(colour);
  return panel;
}

wxStaticText* newLabel(wxWindow* parent, const wxString& name, long style) {
  return new wxStaticText(parent, wxID_STATIC, wxGetTranslation(name), wxDefaultPosition, wxDefaultSize, style,
                          "staticText");
}

wxStaticBitmap* newPicture(wxWindow* parent) {
  return new wxStaticBitmap(parent, wxID_STATIC, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
}

// A box: its prefix, its pictures centred between two stretching spacers,
// its value.
void fillBox(wxWindow* box, wxStaticText* prefix, std::initializer_list<wxStaticBitmap*> pictures,
             wxStaticText* value, int picturesProportion) {
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  box->SetSizer(sizer);
  sizer->Add(prefix, 10, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(middle, picturesProportion, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  middle->Add(1, 1, 1, wxALIGN_CENTER_VERTICAL, 5);
  for (wxStaticBitmap* picture : pictures) middle->Add(picture, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  middle->Add(1, 1, 1, wxALIGN_CENTER_VERTICAL, 5);
  sizer->Add(value, 10, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

wxBitmap bitmapOf(const std::shared_ptr<const Image::ImageData>& data) {
  return data ? WXUtils::bitmapFromPicture(Image::Picture::fromImageDataWithAlpha(*data)) : wxNullBitmap;
}

void setFixedWidth(wxWindow* window, int width) {
  window->SetSize(wxSize(width, -1));
  window->SetMinSize(wxSize(width, -1));
  window->SetMaxSize(wxSize(width, -1));
}

}  // namespace

wxIMPLEMENT_CLASS(PageReview, BasePage);

wxBEGIN_EVENT_TABLE(PageReview, BasePage)
  EVT_BUTTON(PageReview::idButtonDestination, PageReview::OnButtonDestinationClick)
wxEND_EVENT_TABLE()

PageReview::PageReview(PageHost& host, VXApp::ReviewPageModel& model, wxWindow* parent, wxWindowID id,
                       const wxPoint& pos, const wxSize& size, long style)
    : BasePage(host), FModel(model) {
  Init();
  Create(parent, id, pos, size, style);
}

void PageReview::Init() {
  PanelLeftArea = PanelCenterArea = PanelRightArea = nullptr;
  BoxCategory = BoxDevice = BoxBrand = BoxDestination = nullptr;
  LabelCategoryPrefix = LabelCategory = LabelDevicePrefix = LabelDevice = nullptr;
  LabelBrandPrefix = LabelBrand = LabelDestinationPrefix = LabelDestination = nullptr;
  BitmapImage = BitmapVideo = BitmapMusic = BitmapOther = nullptr;
  BitmapDevice = BitmapBrand = BitmapDestination = nullptr;
  ButtonDestination = nullptr;
  LabelButtonDestination = nullptr;
}

bool PageReview::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  BasePage::Create(parent, id, pos, size, style);
  CreateControls();
  Centre(wxBOTH);
  return true;
}

void PageReview::CreateControls() {
  auto* pageSizer = new wxBoxSizer(wxHORIZONTAL);
  SetSizer(pageSizer);
  PanelLeftArea = newArea(this, idPanelLeftArea, wxColour(227, 237, 103, 255));
  pageSizer->Add(PanelLeftArea, 0, wxEXPAND, 5);
  PanelCenterArea = newArea(this, idPanelCenterArea, wxColour(165, 253, 128, 255));
  pageSizer->Add(PanelCenterArea, 1, wxEXPAND, 5);
  PanelRightArea = newArea(this, idPanelRightArea, wxColour(146, 254, 254, 255));
  pageSizer->Add(PanelRightArea, 0, wxEXPAND, 5);

  auto* centre = new wxBoxSizer(wxVERTICAL);
  PanelCenterArea->SetSizer(centre);
  centre->Add(5, 5, 0, wxEXPAND | wxALL, 5);
  const auto newBox = [&](wxWindowID id) {
    auto* box = new WXUtils::TransparentPanel(PanelCenterArea, id, wxDefaultPosition, wxDefaultSize, reviewPanelStyle,
                                              "panel");
    centre->Add(box, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);
    return box;
  };
  constexpr long valueStyle = wxALIGN_RIGHT | wxST_NO_AUTORESIZE;

  BoxCategory = newBox(idBoxCategory);
  LabelCategoryPrefix = newLabel(BoxCategory, "LabelCategoryPrefix", 0);
  BitmapImage = newPicture(BoxCategory);
  BitmapVideo = newPicture(BoxCategory);
  BitmapMusic = newPicture(BoxCategory);
  BitmapOther = newPicture(BoxCategory);
  LabelCategory = newLabel(BoxCategory, "LabelCategory", valueStyle);
  fillBox(BoxCategory, LabelCategoryPrefix, {BitmapImage, BitmapVideo, BitmapMusic, BitmapOther}, LabelCategory, 10);

  BoxDevice = newBox(idBoxDevice);
  LabelDevicePrefix = newLabel(BoxDevice, "LabelDevicePrefix", 0);
  BitmapDevice = newPicture(BoxDevice);
  // A long device name or folder is cut with an ellipsis, never clipped.
  LabelDevice = newLabel(BoxDevice, "LabelDevice", valueStyle | wxST_ELLIPSIZE_END);
  fillBox(BoxDevice, LabelDevicePrefix, {BitmapDevice}, LabelDevice, 10);

  BoxBrand = newBox(idBoxBrand);
  LabelBrandPrefix = newLabel(BoxBrand, "LabelBrandPrefix", 0);
  BitmapBrand = newPicture(BoxBrand);
  LabelBrand = newLabel(BoxBrand, "LabelBrand", valueStyle);
  fillBox(BoxBrand, LabelBrandPrefix, {BitmapBrand}, LabelBrand, 10);

  BoxDestination = newBox(idBoxDestination);
  LabelDestinationPrefix = newLabel(BoxDestination, "LabelDestinationPrefix", 0);
  BitmapDestination = newPicture(BoxDestination);
  LabelDestination = newLabel(BoxDestination, "LabelDestination", valueStyle | wxST_ELLIPSIZE_MIDDLE);
  fillBox(BoxDestination, LabelDestinationPrefix, {BitmapDestination}, LabelDestination, 1);

  centre->Add(5, 5, 0, wxEXPAND | wxALL, 5);

  auto* right = new wxBoxSizer(wxVERTICAL);
  PanelRightArea->SetSizer(right);
  right->Add(5, 5, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  ButtonDestination = new wxBitmapButton(PanelRightArea, idButtonDestination, wxNullBitmap, wxDefaultPosition,
                                         wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "button");
  right->Add(ButtonDestination, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  LabelButtonDestination = new WXUtils::TransparentText(PanelRightArea, wxID_STATIC,
                                                        wxGetTranslation("LabelButtonDestination"), wxDefaultPosition,
                                                        wxDefaultSize, wxALIGN_CENTRE | wxST_NO_AUTORESIZE,
                                                        "staticText");
  right->Add(LabelButtonDestination, 0, wxEXPAND | wxALL, 5);

  for (WXUtils::TransparentPanel* box : {BoxCategory, BoxDevice, BoxBrand, BoxDestination})
    box->Connect(box->GetId(), wxEVT_PAINT, wxPaintEventHandler(PageReview::OnBoxPaint), nullptr, this);
}

void PageReview::applyOEM() {
  PageHost& c = host();
  for (wxWindow* window : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(PanelLeftArea),
                           static_cast<wxWindow*>(PanelCenterArea), static_cast<wxWindow*>(PanelRightArea)})
    c.applyStyle(window, "Main");
  for (WXUtils::TransparentPanel* box : {BoxCategory, BoxBrand, BoxDevice, BoxDestination})
    c.applyStyle(box, "ReviewBox");
  DestinationButtonController.attach(ButtonDestination);
  DestinationButtonController.applyOEM(*oem()["UI/Graphics/PageReview/ButtonDestination"]);
  BitmapImage->SetBitmap(WXUtils::bitmapFromOEM(oem()("UI/Graphics/PageReview/Image")));
  BitmapVideo->SetBitmap(WXUtils::bitmapFromOEM(oem()("UI/Graphics/PageReview/Video")));
  BitmapMusic->SetBitmap(WXUtils::bitmapFromOEM(oem()("UI/Graphics/PageReview/Music")));
  BitmapOther->SetBitmap(WXUtils::bitmapFromOEM(oem()("UI/Graphics/PageReview/Other")));
  BitmapDestination->SetBitmap(WXUtils::bitmapFromOEM(oem()("UI/Graphics/PageReview/Destination")));
  setFixedWidth(PanelLeftArea, oem()("UI/Config/Review/LeftAreaWidth")->value().getInteger());
  setFixedWidth(PanelRightArea, oem()("UI/Config/Review/RightAreaWidth")->value().getInteger());
  for (wxStaticText* label : {LabelCategoryPrefix, LabelCategory, LabelDevicePrefix, LabelDevice, LabelBrandPrefix,
                              LabelBrand, LabelDestinationPrefix, LabelDestination})
    c.applyStyle(label, "ReviewText");
  c.applyStyle(LabelButtonDestination, "ButtonLabel");
  // With customer names the destination follows the name.
  ButtonDestination->Show(!oem()("Settings/CustomerNameEnabled")->value().getBool());
  Layout();
}

void PageReview::updateFromLNG() {
  PageHost& c = host();
  const Translation::VariableSet none;
  LabelCategoryPrefix->SetLabel(c.expandw("PageReview.LabelCategoryPrefix", none));
  LabelDevicePrefix->SetLabel(c.expandw("PageReview.LabelDevicePrefix", none));
  LabelBrandPrefix->SetLabel(c.expandw("PageReview.LabelBrandPrefix", none));
  LabelDestinationPrefix->SetLabel(c.expandw("PageReview.LabelDestinationPrefix", none));
  LabelButtonDestination->SetLabel(c.expandw("PageReview.LabelButtonDestination", none));
}

void PageReview::updateState() {
  showCategories();
  showDevice();
  showBrand();
  // The second pass measures against the label's width after the layout.
  setDestinationText(FModel.saveDirectory());
  PanelCenterArea->Layout();
  setDestinationText(FModel.saveDirectory());
}

void PageReview::showCategories() {
  PageHost& c = host();
  const Translation::VariableSet none;
  const std::array<wxStaticBitmap*, 4> pictures = {BitmapImage, BitmapVideo, BitmapMusic, BitmapOther};
  std::array<bool, 4> enabled{};
  std::array<std::wstring, 4> names;
  const char* const keys[] = {"PageReview.CategoryImage", "PageReview.CategoryVideo", "PageReview.CategoryMusic",
                              "PageReview.CategoryOther"};
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    enabled[i] = FModel.isCategoryEnabled(static_cast<int>(i));
    pictures[i]->Show(enabled[i]);
    if (enabled[i]) names[i] = c.expandw(keys[i], none);
  }
  LabelCategory->SetLabel(reviewCategoryText(enabled, names));
}

void PageReview::showDevice() {
  VX::Device* device = FModel.selectedDevice();
  // The stored device may have gone (a card taken out): an empty box then.
  if (!device) {
    BitmapDevice->SetBitmap(wxNullBitmap);
    LabelDevice->SetLabel(wxString());
    return;
  }
  BitmapDevice->SetBitmap(bitmapOf(FModel.deviceIcon(device)));
  Translation::VariableSet variables;
  FModel.fillInDeviceVars(device, variables);
  if (const auto key = reviewDeviceKey(device->deviceClass())) LabelDevice->SetLabel(host().expandw(*key, variables));
}

void PageReview::showBrand() {
  const std::string brand = FModel.selectedBrandName();
  BitmapBrand->SetBitmap(bitmapOf(FModel.brandImage(brand)));
  LabelBrand->SetLabel(wxString::FromUTF8(brand));
}

void PageReview::setDestinationText(const std::string& path) {
  wxBitmap canvas(1, 1);
  wxMemoryDC dc(canvas);
  dc.SetFont(LabelDestination->GetFont());
  const auto width = [&dc](const std::wstring& text) { return dc.GetTextExtent(wxString(text)).GetWidth(); };
  LabelDestination->SetLabel(
      wxString(shortenedPath(Utils::utf8ToWide(path), LabelDestination->GetSize().GetWidth(), width)));
}

void PageReview::OnButtonDestinationClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("PageReview::OnButtonDestinationClick", [this] {
    WXUtils::FileChooserRequest request;
    request.FParent = this;
    request.FMessage = host().expandw("PageReview.DestinationDialogTitle", Translation::VariableSet());
    // The folder itself: the label may show it shortened, which names no folder.
    request.FDefaultDirectory = wxString(Utils::utf8ToWide(FModel.saveDirectory()));
    request.FStyle = wxDD_DEFAULT_STYLE;
    wxString chosen;
    if (!WXUtils::fileChooser().chooseFolder(request, chosen) || chosen.empty()) return;
    FModel.setSaveDirectory(Utils::wideToUtf8(chosen.ToStdWstring()));
    setDestinationText(FModel.saveDirectory());
    // A folder that cannot take the files is explained now, not at Save.
    refuseDestination(host(), FModel, FModel.saveDirectory(), this);
  });
}

bool PageReview::onNext() { return !refuseDestination(host(), FModel, FModel.saveDirectory(), this); }

void PageReview::OnBoxPaint(wxPaintEvent& event) {
  auto* box = wxDynamicCast(event.GetEventObject(), wxWindow);
  if (!box) return;
  wxPaintDC dc(box);
  dc.SetBrush(wxBrush(box->GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRoundedRectangle(box->GetClientRect(), 10);
}

OEM::Configuration& PageReview::oem() const { return host().oem(); }
