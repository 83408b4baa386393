// Named OEM styles of the GUI controller's window services.
#include "GUIControllerWindows.h"

#include "Application/GUIController.h"

#include "Configuration/OEM/Group.h"
#include "WXUtils/CirclePanel.h"
#include "WXUtils/GradientPanel.h"
#include "WXUtils/OEMStyling.h"
#include "WXUtils/StateIndicator.h"

#include <wx/anybutton.h>
#include <wx/grid.h>
#include <wx/window.h>

namespace Application {

namespace {

bool has(const OEM::Group& style, const char* name) { return style.valueExists(name); }
int integer(const OEM::Group& style, const char* name) { return style(name)->value().getInteger(); }
wxColour colour(const OEM::Group& style, const char* name) { return WXUtils::colourFromOEM(*style(name)); }

void styleButton(wxAnyButton& button, const OEM::Group& style) {
  if (!button.GetBitmapLabel().IsOk()) return;
  button.SetBitmapPosition(wxTOP);
  button.SetWindowStyleFlag(button.GetWindowStyleFlag() & ~wxBU_NOTEXT);
  if (has(style, "BitmapMargin")) button.SetBitmapMargins(0, integer(style, "BitmapMargin"));
}

void styleGradient(WXUtils::GradientPanel& panel, const OEM::Group& style) {
  panel.setGradientStart(colour(style, "GradientStartColor"));
  panel.setGradientEnd(colour(style, "GradientEndColor"));
  panel.setGradientStyle(static_cast<WXUtils::EGradientPanelStyle>(
      has(style, "GradientStyle") ? integer(style, "GradientStyle") : WXUtils::gpsHorizontal));
}

void styleCircle(WXUtils::CirclePanel& panel, const OEM::Group& style) {
  panel.setRingColor(colour(style, "RingColor"));
  panel.setCircleColor(colour(style, "CircleColor"));
  panel.setBorderThickness(integer(style, "BorderThickness"));
  panel.setRingThickness(integer(style, "RingThickness"));
}

void styleGrid(wxGrid& grid, const OEM::Group& style) {
  if (style.groupExists("HeaderFont")) grid.SetLabelFont(WXUtils::fontFromOEM(style.group("HeaderFont")));
  if (has(style, "HeaderTextColor")) grid.SetLabelTextColour(colour(style, "HeaderTextColor"));
  if (has(style, "HeaderBackgroundColor")) grid.SetLabelBackgroundColour(colour(style, "HeaderBackgroundColor"));
  if (has(style, "GridLineColor")) grid.SetGridLineColour(colour(style, "GridLineColor"));
  if (has(style, "TextColor")) grid.SetDefaultCellTextColour(colour(style, "TextColor"));
  grid.SetDefaultCellFont(grid.GetFont());
  grid.SetDefaultCellBackgroundColour(grid.GetBackgroundColour());
  if (has(style, "CellHeight")) grid.SetDefaultRowSize(integer(style, "CellHeight"), true);
  if (has(style, "HeaderHeight")) grid.SetColLabelSize(integer(style, "HeaderHeight"));
}

// A face the toolkit rejects, or an empty one, falls through to the next
// source; without any the font is unchanged.
void applyForcedFace(GUIController& controller, wxFont& font) {
  for (const std::string& name : controller.forcedFaceNames()) {
    wxFont copy(font);
    if (copy.SetFaceName(wxString::FromUTF8(name)) && copy.IsOk()) {
      font = copy;
      return;
    }
  }
}

}  // namespace

void GUIControllerWindows::applyStyle(wxWindow* window, const std::string& name) {
  if (const std::optional<int> size = FController.takeAdditionalFontSize()) WXUtils::setAdditionalFontSize(*size);
  const OEM::Group& style = *FController.stylesGroup()->group(name);
  wxFont font = window->GetFont();
  if (style.groupExists("Font")) font = WXUtils::fontFromOEM(style.group("Font"));
  applyForcedFace(FController, font);
  window->SetFont(font);
  if (has(style, "BackgroundColor")) window->SetBackgroundColour(colour(style, "BackgroundColor"));
  if (has(style, "TextColor")) window->SetForegroundColour(colour(style, "TextColor"));
  if (has(style, "FixedHeight") || has(style, "FixedWidth")) {
    const wxSize fixed(has(style, "FixedWidth") ? integer(style, "FixedWidth") : wxDefaultCoord,
                       has(style, "FixedHeight") ? integer(style, "FixedHeight") : wxDefaultCoord);
    window->SetSize(fixed);
    window->SetMinSize(fixed);
    window->SetMaxSize(fixed);
  }
  if (auto* button = dynamic_cast<wxAnyButton*>(window)) styleButton(*button, style);
  if (auto* gradient = dynamic_cast<WXUtils::GradientPanel*>(window)) styleGradient(*gradient, style);
  if (auto* circle = dynamic_cast<WXUtils::CirclePanel*>(window)) styleCircle(*circle, style);
  if (auto* indicator = dynamic_cast<WXUtils::StateIndicator*>(window)) {
    indicator->setOnImage(WXUtils::bitmapFromOEM(*style("OnImage")));
    indicator->setOffImage(WXUtils::bitmapFromOEM(*style("OffImage")));
  }
  if (auto* grid = dynamic_cast<wxGrid*>(window)) styleGrid(*grid, style);
  window->Refresh(true);
}

wxColour GUIControllerWindows::styleBackgroundColor(const std::string& name) {
  return colour(*FController.stylesGroup()->group(name), "BackgroundColor");
}

wxColour GUIControllerWindows::styleTextColor(const std::string& name) {
  return colour(*FController.stylesGroup()->group(name), "TextColor");
}

wxColour GUIControllerWindows::styleBorderColor(const std::string& name) {
  return colour(*FController.stylesGroup()->group(name), "BorderColor");
}

wxFont GUIControllerWindows::styleFont(const std::string& name) {
  if (const std::optional<int> size = FController.takeAdditionalFontSize()) WXUtils::setAdditionalFontSize(*size);
  wxFont font = WXUtils::fontFromOEM(FController.stylesGroup()->group(name)->group("Font"));
  applyForcedFace(FController, font);
  return font;
}

}  // namespace Application
