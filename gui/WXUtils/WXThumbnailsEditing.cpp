// In-place renaming of a thumbnail strip's labels.
#include "WXUtils/WXThumbnails.h"

#include "Foundation/Log.h"
#include "WXUtils/WXThumbnailsEventHandler.h"
#include "WXUtils/WXThumbnailsItem.h"

#include <wx/scrolbar.h>
#include <wx/textctrl.h>

namespace WXUtils {

void WXThumbnails::startEditing(int index) {
  WXThumbnailsItem* edited = item(index);  // throws before anything changes
  if (FScrollBar)
    FScrollBar->Disable();
  FModel.setEditIndex(index);

  // Right of the check-box square, whether or not check boxes are drawn.
  const StripRect cell = FModel.itemClientRect(index);
  const StripRect& local = FModel.labelRect();
  const wxRect r(cell.x + local.x, cell.y + local.y, local.width, local.height);
  const std::wstring label = edited->label();

  FEditor->SetBackgroundColour(FLayout.colorImageBackground);
  FEditor->SetForegroundColour(FLayout.colorLabel);
  FEditor->SetFont(FLayout.font);
  FEditor->SetValue(wxString(label));  // sends the text event: the colour follows the verdict
  const int textHeight = FModel.labelTextHeight();
  FEditor->SetSize(r.width, textHeight);
  FEditor->Move(r.x, r.y + (FLayout.labelHeight - textHeight) / 2);
  FEditor->Show();
  // Focus first: GTK selects the whole text of an entry when it gains the focus.
  FEditor->SetFocus();
  // The name without its extension: up to the last ".".
  const std::wstring::size_type dot = label.rfind(L'.');
  if (dot == std::wstring::npos)
    FEditor->SelectAll();
  else
    FEditor->SetSelection(0, static_cast<long>(dot));
}

void WXThumbnails::completeEditing() {
  if (!isEditing())
    return;
  LOG_DEBUG << "completeEditing";
  const int index = FModel.editIndex();
  WXThumbnailsItem* edited = item(index);
  FModel.setEditIndex(-1);  // from here on the editor's focus loss finds nothing to cancel

  const std::wstring text = FEditor->GetValue().ToStdWstring();
  const bool accepted = FHandler ? FHandler->validateLabel(this, index, text) : true;
  FEditor->Hide();
  if (FScrollBar)
    FScrollBar->Enable();
  if (accepted) {
    edited->setLabel(text);
    if (FHandler)
      FHandler->labelChanged(this, index);
  }
}

void WXThumbnails::cancelEditing() {
  if (!isEditing())
    return;
  LOG_DEBUG << "cancelEditing";
  FModel.setEditIndex(-1);
  FEditor->Hide();
  if (FScrollBar)
    FScrollBar->Enable();
}

bool WXThumbnails::isEditedLabelValid() {
  if (!isEditing() || !FHandler)
    return true;
  return FHandler->validateLabel(this, FModel.editIndex(), FEditor->GetValue().ToStdWstring());
}

void WXThumbnails::OnEditLabelEvent(wxCommandEvent& event) {
  if (isEditing())
    cancelEditing();
  const int index = event.GetInt();
  // The item may have gone between the click and now.
  if (index < 0 || index >= count()) {
    LOG_DEBUG << "edit request for item " << index << " dropped: " << count() << " items";
    return;
  }
  startEditing(index);
}

void WXThumbnails::OnEditorKeyDown(wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
  case WXK_RETURN:
    completeEditing();
    break;
  case WXK_ESCAPE:
    cancelEditing();
    break;
  default:
    event.Skip();
  }
}

void WXThumbnails::OnEditorText(wxCommandEvent&) {
  if (!isEditing())
    return;
  const VisibleElement& hover = FModel.hover();
  if (!isEditedLabelValid())
    FEditor->SetForegroundColour(FLayout.colorLabelInvalidName);
  else if (hover.index == FModel.editIndex() && hover.isItem())
    FEditor->SetForegroundColour(FLayout.colorLabelHover);
  else
    FEditor->SetForegroundColour(FLayout.colorLabel);
  FEditor->Refresh();
}

void WXThumbnails::OnEditorLostFocus(wxFocusEvent& event) {
  event.Skip();
  LOG_DEBUG << "OnEditorLostFocus";
  cancelEditing();
}

}  // namespace WXUtils
