#include "pages/PageTypeBrand.h"

#include "Configuration/OEM/Configuration.h"
#include "Foundation/UnicodeConversion.h"
#include "GridCellRendererBrand.h"
#include "MessageButtons.h"
#include "VXApp/BrandDefinition.h"
#include "VXApp/DataTypeCategory.h"
#include "VXApp/TypeBrandPageModel.h"
#include "WXUtils/GridFocus.h"
#include "WXUtils/GuardedHandler.h"
#include "WXUtils/ListKeys.h"
#include "WXUtils/TransparentText.h"
#include "pages/PageHost.h"

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include <algorithm>

namespace {

// The four categories in bit order: image, video, audio (music), other.
struct Category {
  const char* FGraphics;  // the toggle's OEM group
  const char* FLabelKey;
  const char* FSwitch;    // OEM switch that shows the category
};
constexpr Category categories[VXApp::dataTypeCategoryCount] = {
    {"UI/Graphics/PageTypeBrand/ButtonImage", "PageTypeBrand.LabelImage", "Settings/ShowCategoryImage"},
    {"UI/Graphics/PageTypeBrand/ButtonVideo", "PageTypeBrand.LabelVideo", "Settings/ShowCategoryVideo"},
    {"UI/Graphics/PageTypeBrand/ButtonMusic", "PageTypeBrand.LabelMusic", "Settings/ShowCategoryAudio"},
    {"UI/Graphics/PageTypeBrand/ButtonOther", "PageTypeBrand.LabelOther", "Settings/ShowCategoryOther"},
};
constexpr int videoCategory = 1;

WXUtils::TransparentText* newBrandText(wxWindow* parent, const wxString& text) {
  return new WXUtils::TransparentText(parent, wxID_STATIC, wxGetTranslation(text), wxDefaultPosition, wxDefaultSize,
                                      0, "staticText");
}

void addSpacer(wxSizer* sizer) { sizer->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 1); }

}  // namespace

wxIMPLEMENT_CLASS(PageTypeBrand, BasePage);

wxBEGIN_EVENT_TABLE(PageTypeBrand, BasePage)
  EVT_BUTTON(PageTypeBrand::idButtonImage, PageTypeBrand::OnButtonImageClick)
  EVT_BUTTON(PageTypeBrand::idButtonVideo, PageTypeBrand::OnButtonVideoClick)
  EVT_BUTTON(PageTypeBrand::idButtonMusic, PageTypeBrand::OnButtonMusicClick)
  EVT_BUTTON(PageTypeBrand::idButtonOther, PageTypeBrand::OnButtonOtherClick)
  EVT_CHECKBOX(PageTypeBrand::idCheckFragmented, PageTypeBrand::OnCheckFragmentedClick)
  EVT_GRID_SELECT_CELL(PageTypeBrand::OnGridSelectCell)
wxEND_EVENT_TABLE()

PageTypeBrand::PageTypeBrand(PageHost& host, VXApp::TypeBrandPageModel& model, wxWindow* parent, wxWindowID id,
                             const wxPoint& pos, const wxSize& size, long style)
    : BasePage(host), FModel(model) {
  Init();
  Create(parent, id, pos, size, style);
}

void PageTypeBrand::Init() {
  LabelSelectFileTypes = nullptr;
  ButtonImage = ButtonVideo = ButtonMusic = ButtonOther = nullptr;
  LabelImage = LabelVideo = LabelMusic = LabelOther = nullptr;
  SizerFragmented = nullptr;
  CheckFragmented = nullptr;
  LabelFragmented = nullptr;
  LabelSelectBrand = nullptr;
  GridBrands = nullptr;
  FWarningConfirmed = false;
}

bool PageTypeBrand::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  BasePage::Create(parent, id, pos, size, style);
  CreateControls();
  Centre(wxBOTH);
  return true;
}

void PageTypeBrand::CreateControls() {
  auto* pageSizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(pageSizer);
  addSpacer(pageSizer);

  LabelSelectFileTypes = newBrandText(this, "LabelSelectFileTypes");
  pageSizer->Add(LabelSelectFileTypes, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

  auto* categoryRow = new wxBoxSizer(wxHORIZONTAL);
  pageSizer->Add(categoryRow, 0, wxALIGN_CENTER_HORIZONTAL, 0);
  const int ids[] = {idButtonImage, idButtonVideo, idButtonMusic, idButtonOther};
  wxBitmapButton** buttons[] = {&ButtonImage, &ButtonVideo, &ButtonMusic, &ButtonOther};
  WXUtils::TransparentText** labels[] = {&LabelImage, &LabelVideo, &LabelMusic, &LabelOther};
  for (int i = 0; i < VXApp::dataTypeCategoryCount; ++i) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    categoryRow->Add(column, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    *buttons[i] = new wxBitmapButton(this, ids[i], wxNullBitmap, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                                     wxDefaultValidator, "button");
    column->Add(*buttons[i], 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    *labels[i] = newBrandText(this, "Static text");
    column->Add(*labels[i], 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  }
  addSpacer(pageSizer);

  SizerFragmented = new wxBoxSizer(wxHORIZONTAL);
  pageSizer->Add(SizerFragmented, 0, wxALIGN_RIGHT, 5);
  CheckFragmented = new wxCheckBox(this, idCheckFragmented, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "check");
  CheckFragmented->SetValue(false);
  SizerFragmented->Add(CheckFragmented, 0, wxALIGN_CENTER_VERTICAL, 5);
  LabelFragmented = newBrandText(this, "Static text");
  SizerFragmented->Add(LabelFragmented, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
  SizerFragmented->Add(20, 5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

  LabelSelectBrand = newBrandText(this, "LabelSelectBrand");
  pageSizer->Add(LabelSelectBrand, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

  auto* listRow = new wxBoxSizer(wxHORIZONTAL);
  pageSizer->Add(listRow, 1, wxEXPAND | wxALL, 5);
  listRow->Add(5, 5, 10, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  GridBrands = new wxGrid(this, idGridBrands, wxDefaultPosition, wxSize(200, 150), wxSUNKEN_BORDER | wxVSCROLL,
                          "grid");
  GridBrands->SetDefaultColSize(50);
  GridBrands->SetDefaultRowSize(25);
  GridBrands->SetColLabelSize(25);
  GridBrands->SetRowLabelSize(50);
  FRefreshing = true;
  GridBrands->CreateGrid(1, 1, wxGrid::wxGridSelectCells);
  FRefreshing = false;
  listRow->Add(GridBrands, 30, wxEXPAND, 5);
  WXUtils::keyboardFocusOnCells(*GridBrands);
  WXUtils::ListKeyHooks keys;
  keys.chosenRow = [this] { return chosenBrandRow(); };
  keys.choose = [this](int row) { chooseBrand(row); };
  keys.nextEnabled = [this] { return isNextEnabled(); };
  keys.pressNext = [this] {
    host().pressDefaultButton();
  };
  WXUtils::chooseRowsWithKeys(*GridBrands, keys);
  // The column spans the list also after the window was resized; fitted
  // once the grid has handled its new size.
  GridBrands->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    CallAfter(&PageTypeBrand::fitBrandColumn);
  });
  listRow->Add(5, 5, 10, wxALIGN_CENTER_VERTICAL | wxALL, 5);

  addSpacer(pageSizer);
}

wxBitmapButton* PageTypeBrand::categoryButton(int category) const {
  wxBitmapButton* const buttons[] = {ButtonImage, ButtonVideo, ButtonMusic, ButtonOther};
  return buttons[category];
}

WXUtils::TransparentText* PageTypeBrand::categoryLabel(int category) const {
  WXUtils::TransparentText* const labels[] = {LabelImage, LabelVideo, LabelMusic, LabelOther};
  return labels[category];
}

const WXUtils::WXToggleButtonController& PageTypeBrand::toggle(int category) const {
  const WXUtils::WXToggleButtonController* const toggles[] = {&FImageToggle, &FVideoToggle, &FMusicToggle,
                                                               &FOtherToggle};
  return *toggles[category];
}

void PageTypeBrand::applyOEM() {
  PageHost& c = host();
  c.applyStyle(this, "Main");
  const bool videoOnly = oem().valueExists("Settings/VideoOnly") && oemBool("Settings/VideoOnly");
  if (videoOnly) {
    moveFragmentedRowToTheBottom();
    for (int i = 0; i < VXApp::dataTypeCategoryCount; ++i) {
      categoryButton(i)->Hide();
      categoryLabel(i)->Hide();
    }
    LabelSelectFileTypes->Hide();
    for (int i = 0; i < VXApp::dataTypeCategoryCount; ++i) FModel.setCategoryEnabled(i, false);
    FModel.setCategoryEnabled(videoCategory, true);
  } else {
    // The switches are read in the order image, audio, video, other.
    for (const int i : {0, 2, 1, 3}) {
      if (oemBool(categories[i].FSwitch)) continue;
      categoryButton(i)->Hide();
      categoryLabel(i)->Hide();
    }
    WXUtils::WXToggleButtonController* const toggles[] = {&FImageToggle, &FVideoToggle, &FMusicToggle,
                                                          &FOtherToggle};
    for (int i = 0; i < VXApp::dataTypeCategoryCount; ++i) toggles[i]->attach(categoryButton(i));
    for (int i = 0; i < VXApp::dataTypeCategoryCount; ++i)
      toggles[i]->applyOEM(*oem()[categories[i].FGraphics]);
    c.applyStyle(LabelSelectFileTypes, "GenericTitle");
    for (int i = 0; i < VXApp::dataTypeCategoryCount; ++i) c.applyStyle(categoryLabel(i), "ButtonLabel");
  }
  c.applyStyle(LabelSelectBrand, "GenericTitle");
  c.applyStyle(CheckFragmented, "ButtonLabel");
  c.applyStyle(LabelFragmented, "ButtonLabel");

  auto* renderer = new GridCellRendererBrand(host(), FModel);
  renderer->itemHeight = oemInteger("UI/Config/BrandList/ItemHeight");
  renderer->iconWidth = oemInteger("UI/Config/BrandList/IconWidth");
  renderer->lineCount = oemInteger("UI/Config/BrandList/LineCount");
  renderer->verticalTextBorder = oemInteger("UI/Config/BrandList/VerticalTextBorder");
  renderer->horizontalTextBorder = oemInteger("UI/Config/BrandList/HorizontalTextBorder");
  renderer->keyPrefix = "PageTypeBrand.Brands.";

  GridBrands->SetColLabelSize(0);
  GridBrands->SetRowLabelSize(0);
  GridBrands->EnableEditing(false);
  GridBrands->SetDefaultRowSize(renderer->itemHeight, true);
  GridBrands->EnableGridLines(false);
  GridBrands->SetSelectionMode(wxGrid::wxGridSelectRows);
  // No frame around the current cell: the renderer's colours show the choice.
  GridBrands->SetCellHighlightPenWidth(0);
  GridBrands->SetCellHighlightROPenWidth(0);
  GridBrands->SetDefaultRenderer(renderer);

  c.applyStyle(GridBrands, "BrandList");
  Layout();
}

void PageTypeBrand::moveFragmentedRowToTheBottom() {
  wxSizer* pageSizer = GetSizer();
  SizerFragmented->Clear(false);  // the windows stay; only the row goes
  pageSizer->Remove(SizerFragmented);
  SizerFragmented = new wxBoxSizer(wxHORIZONTAL);
  pageSizer->Add(SizerFragmented, 0, wxALIGN_CENTER_HORIZONTAL, 5);
  SizerFragmented->Add(CheckFragmented, 0, wxALIGN_CENTER_VERTICAL, 5);
  SizerFragmented->Add(LabelFragmented, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
}

void PageTypeBrand::updateFromLNG() {
  PageHost& c = host();
  const Translation::VariableSet none;
  for (int i = 0; i < VXApp::dataTypeCategoryCount; ++i)
    categoryLabel(i)->SetLabel(c.expandw(categories[i].FLabelKey, none));
  LabelSelectFileTypes->SetLabel(c.expandw("PageTypeBrand.LabelSelectFileTypes", none));
  LabelSelectBrand->SetLabel(c.expandw("PageTypeBrand.LabelSelectBrand", none));
  LabelFragmented->SetLabel(c.expandw("PageTypeBrand.LabelFragmentedEnabled", none));

  {
    // Rebuilding the rows moves the grid's cursor to the first row: no
    // choice of the user's (it chose "All" over a brand kept across the
    // restart with administrator rights).
    FRefreshing = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{FRefreshing};
    if (const int rows = GridBrands->GetNumberRows(); rows > 0) GridBrands->DeleteRows(0, rows);
    const int brands = FModel.brandCount();
    if (brands > 0) GridBrands->AppendRows(brands);
    for (int i = 0; i < brands; ++i)
      GridBrands->SetCellValue(i, 0, wxString(Utils::utf8ToWide(FModel.brand(i)->brandName())));
  }
  fitBrandColumn();
}

void PageTypeBrand::fitBrandColumn() { GridBrands->SetColSize(0, std::max(0, GridBrands->GetClientSize().GetWidth())); }

void PageTypeBrand::updateState() {
  VXApp::TypeBrandPageModel& c = FModel;
  fitBrandColumn();
  WXUtils::WXToggleButtonController* const toggles[] = {&FImageToggle, &FVideoToggle, &FMusicToggle, &FOtherToggle};
  for (int i = 0; i < VXApp::dataTypeCategoryCount; ++i)
    toggles[i]->setDown(c.isCategoryEnabled(i) && categoryButton(i)->IsShown());
  CheckFragmented->SetValue(c.isFragmentedEnabled());
  const std::string selected = c.selectedBrandName();
  for (int i = 0; i < GridBrands->GetNumberRows(); ++i) {
    if (Utils::wideToUtf8(GridBrands->GetCellValue(i, 0).ToStdWstring()) != selected) continue;
    GridBrands->SelectRow(i, false);
    GridBrands->MakeCellVisible(i, 0);
  }
}

bool PageTypeBrand::isNextEnabled() {
  VXApp::TypeBrandPageModel& c = FModel;
  return !c.selectedBrandName().empty() && c.anyCategoryEnabled();
}

void PageTypeBrand::setCategoryFromToggle(int category) {
  const WXUtils::WXToggleButtonController& t = toggle(category);
  FModel.setCategoryEnabled(category, t.isDown());
}

void PageTypeBrand::OnButtonImageClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("PageTypeBrand::OnButtonImageClick", [this] {
    setCategoryFromToggle(0);
    updateState();
  });
}

void PageTypeBrand::OnButtonVideoClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("PageTypeBrand::OnButtonVideoClick", [this] { setCategoryFromToggle(1); });
}

void PageTypeBrand::OnButtonMusicClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("PageTypeBrand::OnButtonMusicClick", [this] { setCategoryFromToggle(2); });
}

void PageTypeBrand::OnButtonOtherClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("PageTypeBrand::OnButtonOtherClick", [this] { setCategoryFromToggle(3); });
}

void PageTypeBrand::OnCheckFragmentedClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("PageTypeBrand::OnCheckFragmentedClick", [this] {
    PageHost& c = host();
    if (!CheckFragmented->GetValue()) {
      FModel.setFragmentedEnabled(false);
      return;
    }
    if (FWarningConfirmed) {
      FModel.setFragmentedEnabled(true);
      return;
    }
    const Translation::VariableSet none;
    const int answer = c.messageBox(c.expandw("PageTypeBrand.FragmentedWarningMessage", none),
                                    c.expandw("PageTypeBrand.FragmentedWarningTitle", none),
                                    mfYes | mfNo | mfNoDefault | mfCentre, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    if (answer == mfYes) {
      FModel.setFragmentedEnabled(true);
      FWarningConfirmed = true;
    } else {
      CheckFragmented->SetValue(false);
    }
  });
}

void PageTypeBrand::OnGridSelectCell(wxGridEvent& event) {
  event.Skip();
  if (FRefreshing) return;
  // The event's row: a moving key clears the grid's selection and sets the
  // new cell only after this event, and the choice follows the cursor.
  const int row = event.GetRow();
  CallAfter([this, row] { chooseBrand(row); });
}

int PageTypeBrand::chosenBrandRow() {
  const std::string selected = FModel.selectedBrandName();
  for (int i = 0; i < GridBrands->GetNumberRows(); ++i)
    if (!selected.empty() && Utils::wideToUtf8(GridBrands->GetCellValue(i, 0).ToStdWstring()) == selected) return i;
  return -1;
}

void PageTypeBrand::chooseBrand(int row) {
  WXUtils::runGuarded("PageTypeBrand::chooseBrand", [this, row] {
    if (row < 0 || row >= GridBrands->GetNumberRows()) return;
    // Shown chosen whichever way the row was reached.
    GridBrands->SelectRow(row, false);
    FModel.setSelectedBrand(Utils::wideToUtf8(GridBrands->GetCellValue(row, 0).ToStdWstring()));
  });
}

OEM::Configuration& PageTypeBrand::oem() const { return host().oem(); }

int PageTypeBrand::oemInteger(const std::string& path) const { return oem()(path)->value().getInteger(); }

bool PageTypeBrand::oemBool(const std::string& path) const { return oem()(path)->value().getBool(); }
