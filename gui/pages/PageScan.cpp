#include "pages/PageScan.h"

#include "Configuration/OEM/Configuration.h"
#include "Engine/Device.h"
#include "Engine/FileTypeFunctions.h"
#include "Foundation/UnicodeConversion.h"
#include "MessageButtons.h"
#include "ScanController.h"
#include "ScanStatus.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"
#include "VXApp/ScanPageModel.h"
#include "WXUtils/OEMStyling.h"
#include "WXUtils/PictureBitmap.h"
#include "WXUtils/PlainPanel.h"
#include "WXUtils/TransparentPanel.h"
#include "WXUtils/TransparentText.h"
#include "WXUtils/WXThumbnails.h"
#include "WXUtils/WXThumbnailsEventHandler.h"
#include "WXUtils/WXThumbnailsItem.h"
#include "pages/PageHost.h"

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <array>
#include <optional>

namespace {

constexpr int previewBorder = 5;

constexpr int idPage = 10500;
constexpr int idThumbnails = 10501;
constexpr int idPanelPreview = 10502;
constexpr int idPanelProgress = 10503;
constexpr int idPanelSplitter = 10504;
constexpr int idPanelMetaInfo = 10505;
constexpr int idButtonPause = 10506;
constexpr int idButtonResume = 10507;
constexpr int idButtonStop = 10508;
constexpr long plainStyle = wxTAB_TRAVERSAL | wxBORDER_NONE;

// A row without a value says nothing: it is left out, and the rows left over
// are hidden instead of standing empty.
void showRows(std::vector<std::pair<std::wstring, std::wstring>> lines,
              const std::vector<std::pair<wxWindow*, wxWindow*>>& labels) {
  std::erase_if(lines, [](const auto& line) { return line.second.empty(); });
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const bool shown = i < lines.size();
    labels[i].first->SetLabel(shown ? wxString(lines[i].first) : wxString());
    labels[i].second->SetLabel(shown ? wxString(lines[i].second) : wxString());
    labels[i].first->Show(shown);
    labels[i].second->Show(shown);
  }
  wxWindow* panel = labels.empty() ? nullptr : labels.front().first->GetParent();
  if (!panel) return;
  panel->Layout();
  // Inside a scrolled area the scroll range follows the rows now shown.
  if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(panel->GetParent())) {
    scrolled->FitInside();
    scrolled->Layout();
  }
}

}  // namespace

// The strip window as the scan controller sees it: items by index, their
// keys and labels, and the strip's notifications passed on.
class PageScan::Strip : public ScanStrip, public WXUtils::WXThumbnailsEventHandler {
 public:
  explicit Strip(WXUtils::WXThumbnails& strip) : FStrip(strip) {}
  ~Strip() override { FStrip.setEventHandler(nullptr); }

  void setListener(ScanStripListener* listener) override {
    FListener = listener;
    FStrip.setEventHandler(listener ? this : nullptr);
  }
  int count() const override { return FStrip.count(); }
  int firstVisibleItem() const override { return FStrip.firstVisibleItem(); }
  int lastVisibleItem() const override { return FStrip.lastVisibleItem(); }
  int cellPitch() const override {
    const WXUtils::WXThumbnailsLayoutData& layout = FStrip.layoutData();
    return layout.imageSpacing + layout.imageWidth + 2 * layout.selectionFrame;
  }
  Handle appendItem(const std::wstring& label, const std::string& key) override {
    WXUtils::WXThumbnailsItem* item = FStrip.appendItem(label);
    item->key = key;
    return item;
  }
  int indexOf(Handle handle) const override {
    // The handle may name an item that has left the strip: look before touching.
    for (int i = 0; i < FStrip.count(); ++i)
      if (FStrip.item(i) == handle) return i;
    return -1;
  }
  std::string key(int index) const override { return FStrip.item(index)->key; }
  std::wstring label(int index) const override { return FStrip.item(index)->label(); }
  bool isChecked(int index) const override { return FStrip.item(index)->isCheckboxChecked(); }
  void setChecked(int index, bool checked) override { FStrip.item(index)->setCheckboxChecked(checked); }
  void setBadge(int index, const std::wstring& badge) override { FStrip.item(index)->setBadge(badge); }
  void setImage(int index, const Image::Picture& picture) override {
    FStrip.item(index)->setImage(WXUtils::bitmapFromPicture(picture));
  }
  void removeItem(int index) override { FStrip.removeItem(index); }

  // WXThumbnailsEventHandler
  void scrolled(WXUtils::WXThumbnails*) override {
    if (FListener) FListener->scrolled();
  }
  void selectionChanged(WXUtils::WXThumbnails*, int index) override {
    if (FListener) FListener->selectionChanged(index);
  }
  void checkToggled(WXUtils::WXThumbnails*, int index) override {
    if (FListener) FListener->checkToggled(index);
  }
  void hoverChanged(WXUtils::WXThumbnails*, int index) override {
    if (FListener) FListener->hoverChanged(index);
  }
  bool validateLabel(WXUtils::WXThumbnails*, int index, const std::wstring& label) override {
    return FListener && FListener->validateLabel(index, label);
  }
  void labelChanged(WXUtils::WXThumbnails*, int index) override {
    if (FListener) FListener->labelChanged(index);
  }

 private:
  WXUtils::WXThumbnails& FStrip;
  ScanStripListener* FListener = nullptr;
};

// The wizard as the scan controller sees it.
class PageScan::Host : public ScanHost {
 public:
  explicit Host(PageHost& host) : FHost(host) {}
  int askUser(const std::string& messageKey, const std::string& captionKey, unsigned flags,
              const QuestionGrounds& grounds) override {
    const MessageContent content{text(messageKey), text(captionKey), flags, {}};
    const MessageFollower follow = [grounds] {
      MessageFollowUp next;
      if (grounds.stands && !grounds.stands()) next.FEndAnswer = grounds.overAnswer;
      return next;
    };
    return FHost.messageBox(content, wxTheApp ? wxTheApp->GetTopWindow() : nullptr, follow);
  }
  void updateButtons() override { FHost.updateButtons(); }
  void updateState() override { FHost.updateState(); }
  std::wstring text(const std::string& key) override { return FHost.expandw(key, Translation::VariableSet()); }
  int screenWidth() override {
    wxScreenDC screen;
    return screen.GetSize().GetWidth();
  }

 private:
  PageHost& FHost;
};

wxIMPLEMENT_CLASS(PageScan, BasePage);

wxBEGIN_EVENT_TABLE(PageScan, BasePage)
  EVT_WINDOW_DESTROY(PageScan::OnDestroy)
  EVT_BUTTON(idButtonPause, PageScan::OnButtonPauseClick)
  EVT_BUTTON(idButtonResume, PageScan::OnButtonResumeClick)
  EVT_BUTTON(idButtonStop, PageScan::OnButtonStopClick)
wxEND_EVENT_TABLE()

PageScan::PageScan(PageHost& host, VXApp::ScanPageModel& model, wxWindow* parent, wxWindowID id,
                   const wxPoint& pos, const wxSize& size, long style)
    : BasePage(host), FModel(model) {
  Init();
  Create(parent, id, pos, size, style);
}

PageScan::~PageScan() {
  // The destroy event reaches OnDestroy while the page is still a PageScan;
  // sent from the base destructor it would call a member of a destroyed one.
  SendDestroyEvent();
  deleteScanController();
}

void PageScan::Init() {
  FThumbnails = nullptr;
  FPanelPreview = nullptr;
  FBitmapPreview = nullptr;
  FPanelProgress = nullptr;
  FLabelProgress = nullptr;
  FPanelSplitter = nullptr;
  FScrollMetaInfo = nullptr;
  FPanelMetaInfo = nullptr;
  FLabelInfoHeader = nullptr;
  for (int i = 0; i < 8; ++i) {
    FLabelInfoPrefix[i] = nullptr;
    FLabelInfo[i] = nullptr;
  }
  for (int i = 0; i < originRowCount; ++i) {
    FLabelOriginPrefix[i] = nullptr;
    FLabelOrigin[i] = nullptr;
  }
  FButtonPause = nullptr;
  FButtonResume = nullptr;
  FButtonStop = nullptr;
  FScanController = nullptr;
  FPreviewChanged = false;
  FProgress = 0;
  FProgressColour = *wxBLACK;
}

bool PageScan::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  BasePage::Create(parent, id, pos, size, style);
  CreateControls();
  Centre(wxBOTH);
  return true;
}

void PageScan::CreateControls() {
  auto* pageSizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(pageSizer);

  FThumbnails = new WXUtils::WXThumbnails(this, idThumbnails, wxDefaultPosition, wxDefaultSize, plainStyle);
  pageSizer->Add(FThumbnails, 0, wxEXPAND, 5);
  FStrip = std::make_unique<Strip>(*FThumbnails);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  pageSizer->Add(row, 1, wxEXPAND, 5);

  auto* left = new wxBoxSizer(wxVERTICAL);
  row->Add(left, 1, wxEXPAND, 5);
  FPanelPreview = new WXUtils::TransparentPanel(this, idPanelPreview, wxDefaultPosition, wxDefaultSize, plainStyle,
                                                "panel");
  left->Add(FPanelPreview, 1, wxEXPAND, 5);
  auto* previewSizer = new wxBoxSizer(wxHORIZONTAL);
  FPanelPreview->SetSizer(previewSizer);
  previewSizer->Add(1, 1, 1, wxALIGN_CENTER_VERTICAL, 5);
  FBitmapPreview = new wxStaticBitmap(FPanelPreview, wxID_STATIC, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0,
                                      "staticBitmap");
  previewSizer->Add(FBitmapPreview, 0, wxALIGN_CENTER_VERTICAL | wxALL, previewBorder);
  // The picture follows the area's size (a maximised window, a smaller one).
  FPanelPreview->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (FPreviewBitmap.IsOk()) FPreviewChanged = true;
  });
  previewSizer->Add(1, 1, 1, wxALIGN_CENTER_VERTICAL, 5);

  FPanelProgress =
      new WXUtils::PlainPanel(this, idPanelProgress, wxDefaultPosition, wxDefaultSize, plainStyle, "panel");
  left->Add(FPanelProgress, 0, wxEXPAND | wxALL, 5);
  auto* progressSizer = new wxBoxSizer(wxHORIZONTAL);
  FPanelProgress->SetSizer(progressSizer);
  FLabelProgress = new WXUtils::TransparentText(FPanelProgress, wxID_STATIC, "LabelProgress", wxDefaultPosition,
                                                wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE,
                                                "staticText");
  FLabelProgress->setCenterVertically(true);
  progressSizer->Add(FLabelProgress, 1, wxALIGN_CENTER_VERTICAL, 5);

  auto* separator = new wxBoxSizer(wxVERTICAL);
  row->Add(separator, 0, wxEXPAND, 5);
  separator->Add(1, 10, 0, wxALIGN_CENTER_HORIZONTAL, 5);
  FPanelSplitter =
      new WXUtils::PlainPanel(this, idPanelSplitter, wxDefaultPosition, wxSize(1, -1), plainStyle, "panel");
  separator->Add(FPanelSplitter, 1, wxALIGN_CENTER_HORIZONTAL, 5);
  separator->Add(1, 10, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  auto* right = new wxBoxSizer(wxVERTICAL);
  row->Add(right, 0, wxEXPAND | wxALL, 5);
  // The details scroll when their rows are taller than the page leaves them.
  FScrollMetaInfo = new WXUtils::PlainScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                     wxVSCROLL | plainStyle, "scrolledWindow");
  FScrollMetaInfo->SetScrollRate(0, 5);
  right->Add(FScrollMetaInfo, 1, wxALIGN_CENTER_HORIZONTAL, 5);
  auto* scrollSizer = new wxBoxSizer(wxVERTICAL);
  FScrollMetaInfo->SetSizer(scrollSizer);
  FPanelMetaInfo = new WXUtils::TransparentPanel(FScrollMetaInfo, idPanelMetaInfo, wxDefaultPosition, wxDefaultSize,
                                                 plainStyle, "panel");
  scrollSizer->Add(FPanelMetaInfo, 0, wxALIGN_CENTER_HORIZONTAL, 5);
  FScrollMetaInfo->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    FScrollMetaInfo->FitInside();
  });
  auto* metaSizer = new wxBoxSizer(wxVERTICAL);
  FPanelMetaInfo->SetSizer(metaSizer);
  FLabelInfoHeader = new WXUtils::TransparentText(FPanelMetaInfo, wxID_STATIC, "LabelInfoHeader", wxDefaultPosition,
                                                  wxDefaultSize, 0, "staticText");
  metaSizer->Add(FLabelInfoHeader, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  auto* originGrid = new wxFlexGridSizer(0, 2, 0, 0);
  originGrid->AddGrowableCol(1);
  // Its rows bring their own spacing: hidden, the grid takes no room.
  metaSizer->Add(originGrid, 0, wxEXPAND, 0);
  for (int i = 0; i < originRowCount; ++i) {
    const wxString n = wxString::Format("%d", i + 1);
    FLabelOriginPrefix[i] = new WXUtils::TransparentText(FPanelMetaInfo, wxID_STATIC, "LabelOriginPrefix" + n,
                                                         wxDefaultPosition, wxDefaultSize, 0, "staticText");
    originGrid->Add(FLabelOriginPrefix[i], 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    FLabelOrigin[i] = new WXUtils::TransparentText(FPanelMetaInfo, wxID_STATIC, "LabelOrigin" + n, wxDefaultPosition,
                                                   wxDefaultSize, 0, "staticText");
    originGrid->Add(FLabelOrigin[i], 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
  }
  auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
  grid->AddGrowableCol(0);
  grid->AddGrowableCol(1);
  metaSizer->Add(grid, 0, wxEXPAND, 5);
  for (int i = 0; i < 8; ++i) {
    const wxString n = wxString::Format("%d", i + 1);
    FLabelInfoPrefix[i] = new WXUtils::TransparentText(FPanelMetaInfo, wxID_STATIC, "LabelInfoPrefix" + n,
                                                       wxDefaultPosition, wxDefaultSize, 0, "staticText");
    grid->Add(FLabelInfoPrefix[i], 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    FLabelInfo[i] = new WXUtils::TransparentText(FPanelMetaInfo, wxID_STATIC, "LabelInfo" + n, wxDefaultPosition,
                                                 wxDefaultSize, 0, "staticText");
    grid->Add(FLabelInfo[i], 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
  }
  // Under the progress bar, not under the details: a picture's eight rows of
  // details fill the right column's height, and buttons below them were
  // pushed out of the page.
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  left->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 5);
  FButtonPause = new wxBitmapButton(this, idButtonPause, wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                                    wxBORDER_NONE, wxDefaultValidator, "button");
  FButtonResume = new wxBitmapButton(this, idButtonResume, wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                                     wxBORDER_NONE, wxDefaultValidator, "button");
  FButtonStop = new wxBitmapButton(this, idButtonStop, wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                                   wxBORDER_NONE, wxDefaultValidator, "button");
  for (wxBitmapButton* button : {FButtonPause, FButtonResume, FButtonStop})
    buttons->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

  // Reached through the event table too; deleting the controller twice is harmless.
  Connect(idPage, wxEVT_DESTROY, wxWindowDestroyEventHandler(PageScan::OnDestroy));
  FPanelProgress->Connect(idPanelProgress, wxEVT_PAINT, wxPaintEventHandler(PageScan::OnProgressPaint), nullptr,
                          this);
  FPanelProgress->Connect(idPanelProgress, wxEVT_ERASE_BACKGROUND,
                          wxEraseEventHandler(PageScan::OnProgressEraseBackground), nullptr, this);
  FBitmapPreview->SetBitmap(wxNullBitmap);
  FBitmapPreview->Hide();
}

wxWindow* PageScan::progressLabel() const { return FLabelProgress; }
wxWindow* PageScan::infoHeader() const { return FLabelInfoHeader; }
wxScrolledWindow* PageScan::metaInfoScroll() const { return FScrollMetaInfo; }

void PageScan::applyOEM() {
  PageHost& c = host();
  c.applyStyle(this, "Main");
  FMetaInfoLabels.clear();
  for (int i = 0; i < 8; ++i) FMetaInfoLabels.emplace_back(FLabelInfoPrefix[i], FLabelInfo[i]);
  FOriginLabels.clear();
  for (int i = 0; i < originRowCount; ++i) FOriginLabels.emplace_back(FLabelOriginPrefix[i], FLabelOrigin[i]);
  for (const auto* rows : {&FMetaInfoLabels, &FOriginLabels})
    for (const auto& [prefix, value] : *rows) {
      c.applyStyle(prefix, "MetaInfoPrefix");
      c.applyStyle(value, "MetaInfo");
    }
  c.applyStyle(FLabelInfoHeader, "GenericTitle");
  c.applyStyle(FLabelProgress, "ProgressBar");
  // The text lies over the whole bar: a background colour of its own would
  // hide the fill (the toolkit clears a window that has one).
  FLabelProgress->SetBackgroundColour(wxNullColour);
  c.applyStyle(FPanelProgress, "ProgressBar");
  FProgressColour = WXUtils::colourFromOEM(oemInteger("UI/Styles/ProgressBar/ProgressColor"));

  FPauseButtonController.attach(FButtonPause);
  FResumeButtonController.attach(FButtonResume);
  FStopButtonController.attach(FButtonStop);
  FPauseButtonController.applyOEM(*oem()["UI/Graphics/PageScan/ButtonPause"]);
  FResumeButtonController.applyOEM(*oem()["UI/Graphics/PageScan/ButtonResume"]);
  FStopButtonController.applyOEM(*oem()["UI/Graphics/PageScan/ButtonStop"]);

  c.applyStyle(FPanelSplitter, "Splitter");
  c.applyStyle(FPanelPreview, "Main");
  c.applyStyle(FScrollMetaInfo, "Main");
  c.applyStyle(FPanelMetaInfo, "Main");

  const int width = oemInteger("UI/Config/MetaInfo/AreaWidth");
  FPanelMetaInfo->SetSize(wxSize(width, -1));
  FPanelMetaInfo->SetMinSize(wxSize(width, -1));
  FPanelMetaInfo->SetMaxSize(wxSize(width, -1));
  // Room for the scroll bar beside the rows, so it never covers their values.
  const int scrollWidth = width + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, FScrollMetaInfo);
  FScrollMetaInfo->SetMinSize(wxSize(scrollWidth, -1));
  FScrollMetaInfo->SetMaxSize(wxSize(scrollWidth, -1));

  // Per category its own picture, else the kind's generic one.
  VXApp::ScanResult& result = *FModel.scanResult();
  using Setter = void (VXApp::ScanResult::*)(std::uint32_t, const Image::Picture&);
  const std::pair<const char*, Setter> kinds[] = {
      {"ThumbnailFailed", &VXApp::ScanResult::setThumbnailFailedBitmap},
      {"ThumbnailGenerating", &VXApp::ScanResult::setThumbnailGeneratingBitmap},
      {"ThumbnailUnsupported", &VXApp::ScanResult::setThumbnailUnsupportedBitmap},
      {"PreviewFailed", &VXApp::ScanResult::setPreviewFailedBitmap},
      {"PreviewGenerating", &VXApp::ScanResult::setPreviewGeneratingBitmap},
      {"PreviewUnsupported", &VXApp::ScanResult::setPreviewUnsupportedBitmap},
  };
  for (std::uint32_t category = 0; category < VXApp::ScanResult::categoryCount; ++category) {
    const std::string name = VX::fileCategoryName(static_cast<VX::EFileCategory>(category));
    for (const auto& [kind, setter] : kinds) {
      const std::string base = std::string("UI/Graphics/PageScan/") + kind + "/";
      const std::string path = oem().valueExists(base + name) ? base + name : base + "Generic";
      (result.*setter)(category, WXUtils::pictureFromBitmap(WXUtils::bitmapFromOEM(oem()(path))));
    }
  }

  WXUtils::WXThumbnailsLayoutData layout = FThumbnails->layoutData();
  layout.imageWidth = static_cast<int>(result.thumbnailWidth());
  layout.imageHeight = static_cast<int>(result.thumbnailHeight());
  const std::string config = "UI/Config/Thumbnails/";
  layout.labelHeight = oemInteger(config + "LabelHeight");
  layout.buttonToImage = oemInteger(config + "ButtonToImage");
  layout.imageSpacing = oemInteger(config + "ImageSpacing");
  layout.outerFrame = oemInteger(config + "OuterFrame");
  layout.selectionFrame = oemInteger(config + "SelectionFrame");
  const auto colour = [&](const char* key) { return WXUtils::colourFromOEM(oemInteger(config + key)); };
  layout.colorImageBackground = colour("ColorImageBackground");
  layout.colorImageBackgroundHover = colour("ColorImageBackgroundHover");
  layout.colorFrame = colour("ColorFrame");
  layout.colorFrameHover = colour("ColorFrameHover");
  layout.colorFrameSelected = colour("ColorFrameSelected");
  layout.colorFrameSelectedHover = colour("ColorFrameSelectedHover");
  layout.colorLabel = colour("ColorLabel");
  layout.colorLabelHover = colour("ColorLabelHover");
  layout.colorLabelInvalidName = colour("ColorLabelInvalidName");
  layout.colorBackgroundGradientLeft = colour("ColorBackgroundGradientLeft");
  layout.colorBackgroundGradientRight = colour("ColorBackgroundGradientRight");
  layout.colorBadgeBackground = colour("ColorBadgeBackground");
  layout.colorBadgeText = colour("ColorBadgeText");
  layout.font = WXUtils::fontFromOEM(oem()[config + "Font"]);
  // A refused layout is logged there, and the strip keeps the one it has.
  (void)FThumbnails->setLayoutData(layout);
  FThumbnails->setScrollPixelsPerSecond(oemInteger(config + "ScrollPixelsPerSecond"));

  const auto pictures = [&](const std::string& group, const char* a, const char* b, const char* c4, const char* d) {
    const std::string base = "UI/Graphics/PageScan/" + group + "/";
    return std::array<wxBitmap, 4>{WXUtils::bitmapFromOEM(oem()(base + a)), WXUtils::bitmapFromOEM(oem()(base + b)),
                                   WXUtils::bitmapFromOEM(oem()(base + c4)), WXUtils::bitmapFromOEM(oem()(base + d))};
  };
  const auto left = pictures("ButtonThumbnailLeft", "Normal", "Hover", "Pushing", "Disabled");
  FThumbnails->setLeftButtonBitmaps(left[0], left[1], left[2], left[3]);
  const auto right = pictures("ButtonThumbnailRight", "Normal", "Hover", "Pushing", "Disabled");
  FThumbnails->setRightButtonBitmaps(right[0], right[1], right[2], right[3]);
  const auto boxes = pictures("CheckboxThumbnail", "NormalUnchecked", "NormalChecked", "HoverUnchecked", "HoverChecked");
  FThumbnails->setCheckBoxBitmaps(boxes[0], boxes[1], boxes[2], boxes[3]);

  showItemInfo(nullptr);
}

void PageScan::updateFromLNG() {
  for (const auto& row : FMetaInfoLabels) row.first->SetLabel(wxString());
  for (const auto& row : FOriginLabels) row.first->SetLabel(wxString());
  FLabelInfoHeader->SetLabel(wxString());
  // The progress line in the language now chosen, and never the control's
  // own name on a page that has not had its first state yet.
  updateState();
}

void PageScan::updateButtons() {
  const ScanButtons state =
      scanButtons(FScanController != nullptr, FScanController && FScanController->isDone(),
                  FScanController && FScanController->isPaused());
  FButtonPause->Enable(state.pause);
  FButtonResume->Enable(state.resume);
  FButtonStop->Enable(state.stop);
  for (wxBitmapButton* button : {FButtonPause, FButtonResume, FButtonStop}) button->Refresh(true);
}

void PageScan::updateState() {
  ScanStatusFacts facts;
  facts.hasController = FScanController != nullptr;
  if (FScanController) {
    facts.done = FScanController->isDone();
    facts.endCode = FModel.scanResult()->errorCode();
    facts.paused = FScanController->isPaused();
    facts.pauseReason = FScanController->lastPauseReason();
    facts.progressPercent = FScanController->progressPercent();
    facts.writeFailed = FModel.scanEndedByWriteFailure();
    facts.outputBounded = FModel.scanReachedOutputBound();
  }
  const ScanStatus status = chooseScanStatus(facts);
  showProgress(status.percent, status.stateName);
}

void PageScan::showProgress(int percent, const std::string& stateName) {
  VXApp::ScanPageModel& c = FModel;
  ScanFigures figures;
  figures.endCode = c.scanResult()->errorCode();
  figures.bpsCurrent = c.scanBPSNow();
  figures.bpsOverall = c.scanBPSTotal();
  figures.fileCount = static_cast<int>(c.scanResult()->count());
  figures.errorBlockCount = c.scanErrorBlocks();
  figures.badSectorMap = c.scanBadSectorMapRefusal();
  figures.lostFolders = c.scanLostFoldersStoppedAt();
  if (const VX::Device* device = c.selectedDevice())
    figures.deviceName = device->deviceClass() == VX::dcVirtual ? device->fileName() : device->uniquePath();
  const std::wstring text = host().expandw("PageScan.Progress" + stateName, scanProgressVariables(percent, figures));
  FProgress = percent;
  FPanelProgress->Refresh(true);
  FLabelProgress->SetLabel(text);
  // The bar holds one line: a longer text (unreadable blocks, an unused
  // bad-sector list) is whole in the tooltip.
  FLabelProgress->SetToolTip(text);
}

bool PageScan::isPreviousEnabled() { return !FModel.isScanning(); }
bool PageScan::isNextEnabled() { return !FModel.isScanning(); }

bool PageScan::isWorkDone() const { return FScanController != nullptr && FScanController->isDone(); }

bool PageScan::onPrevious() {
  if (FModel.isScanning()) return false;
  PageHost& c = host();
  const Translation::VariableSet none;
  const int answer = c.messageBox(c.expandw("PageScan.DiscardResultsMessage", none),
                                  c.expandw("PageScan.DiscardResultsTitle", none), mfYes | mfNo | mfNoDefault, this);
  if (answer != mfYes) return false;
  FModel.scanResult()->clear();
  return true;
}

void PageScan::onTimer() {
  if (FScanController) FScanController->onTimer();
  if (FPreviewChanged) updatePreview();
}

void PageScan::startScan() {
  if (!FHost) FHost = std::make_unique<Host>(host());
  FScanController = new ScanController(this, FModel, *FHost);
  FProgress = 0;
  updateButtons();
}

void PageScan::deleteScanController() {
  delete FScanController;
  FScanController = nullptr;
}

void PageScan::showItemInfo(VXApp::ScanResultItem* item) {
  if (item) {
    Translation::VariableSet variables;
    variables.add("Filename", item->targetFileName());
    FLabelInfoHeader->SetLabel(host().expandw("PageScan.MetaInfoHeader", variables));
  } else {
    FLabelInfoHeader->SetLabel(wxString());
  }
  std::vector<std::pair<std::wstring, std::wstring>> origin;
  if (item) FModel.originInfo(*item, origin);
  showRows(std::move(origin), FOriginLabels);
  fitOriginValues();
  std::vector<std::pair<std::wstring, std::wstring>> meta;
  if (item) FModel.metaInfo(item->fileInfo(), meta);
  showRows(std::move(meta), FMetaInfoLabels);
  Layout();
}

void PageScan::fitOriginValues() {
  const int area = FPanelMetaInfo->GetMinSize().GetWidth();
  for (const auto& [prefix, value] : FOriginLabels) {
    const wxString full = value->GetLabel();
    value->SetToolTip(full);
    if (!value->IsShown() || full.empty()) continue;
    // The margins of both cells: 5 on each side.
    const int room = area - prefix->GetBestSize().GetWidth() - 20;
    wxClientDC dc(value);
    dc.SetFont(value->GetFont());
    if (room > 0 && dc.GetTextExtent(full).GetWidth() > room)
      value->SetLabel(wxControl::Ellipsize(full, dc, wxELLIPSIZE_MIDDLE, room));
  }
}

void PageScan::setPreview(const Image::Picture& picture, bool filePicture) {
  FPreviewBitmap = WXUtils::bitmapFromPicture(picture);
  FPreviewIsFilePicture = filePicture;
  FPreviewChanged = true;
}

ScanStrip* PageScan::thumbnails() { return FStrip.get(); }

void PageScan::updatePreview() {
  FPreviewChanged = false;
  // The picture's border in the panel's sizer stays free.
  const wxSize area = FPanelPreview->GetClientSize() - wxSize(2 * previewBorder, 2 * previewBorder);
  const auto size = FPreviewBitmap.IsOk() ? fitPreview(FPreviewBitmap.GetWidth(), FPreviewBitmap.GetHeight(), area.x,
                                                       area.y, FPreviewIsFilePicture)
                                          : std::nullopt;
  if (size) {
    if (size->scaled) {
      wxImage image = FPreviewBitmap.ConvertToImage();
      image.Rescale(size->width, size->height, wxIMAGE_QUALITY_HIGH);
      FBitmapPreview->SetBitmap(wxBitmap(image));
    } else {
      FBitmapPreview->SetBitmap(FPreviewBitmap);
    }
    FBitmapPreview->Show();
  } else {
    FBitmapPreview->SetBitmap(wxNullBitmap);
    FBitmapPreview->Hide();
  }
  FPanelPreview->Layout();
  FPanelPreview->Refresh(true);
}

void PageScan::paintProgress(wxDC& dc) {
  const wxRect client = FPanelProgress->GetClientRect();
  const int filled = progressFillWidth(FProgress, client.width);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(FProgressColour, wxBRUSHSTYLE_SOLID));
  dc.DrawRectangle(wxRect(client.x, client.y, filled, client.height));
  dc.SetBrush(wxBrush(FPanelProgress->GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
  dc.DrawRectangle(wxRect(client.x + filled, client.y, client.width - filled, client.height));
}

void PageScan::OnDestroy(wxWindowDestroyEvent& event) {
  event.Skip();
  // Children report their own destruction here too; only the page's counts.
  if (event.GetEventObject() == this) deleteScanController();
}

void PageScan::OnButtonPauseClick(wxCommandEvent& event) {
  event.Skip();
  if (FScanController) FScanController->pause();
}

void PageScan::OnButtonResumeClick(wxCommandEvent& event) {
  event.Skip();
  if (FScanController) FScanController->resume();
}

void PageScan::OnButtonStopClick(wxCommandEvent& event) {
  event.Skip();
  if (FScanController) FScanController->stop();
}

void PageScan::OnProgressPaint(wxPaintEvent& event) {
  event.Skip();
  auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
  if (!window) return;
  wxPaintDC dc(window);
  paintProgress(dc);
}

void PageScan::OnProgressEraseBackground(wxEraseEvent& event) {
  event.StopPropagation();
  if (wxDC* dc = event.GetDC()) paintProgress(*dc);
}

OEM::Configuration& PageScan::oem() const { return host().oem(); }

int PageScan::oemInteger(const std::string& path) const { return oem()(path)->value().getInteger(); }
