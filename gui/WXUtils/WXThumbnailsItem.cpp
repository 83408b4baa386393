#include "WXUtils/WXThumbnailsItem.h"

namespace WXUtils {

wxIMPLEMENT_ABSTRACT_CLASS(WXThumbnailsItem, wxObject);

WXThumbnailsItem::WXThumbnailsItem(ThumbnailsItemOwner* owner, const std::wstring& label, int index)
    : FIndex(index), FOwner(owner), FLabel(label) {}

WXThumbnailsItem::~WXThumbnailsItem() = default;

void WXThumbnailsItem::setImage(wxBitmap image) {
  FImage = image;
  refresh();
}

void WXThumbnailsItem::setLabel(const std::wstring& label) {
  FLabel = label;
  refresh();
}

void WXThumbnailsItem::setBadge(const std::wstring& badge) {
  if (badge == FBadge)
    return;
  FBadge = badge;
  refresh();
}

void WXThumbnailsItem::setCheckboxChecked(bool checked) {
  if (checked == FCheckboxChecked)
    return;
  FCheckboxChecked = checked;
  if (FOwner->useCheckBox())
    refresh();
}

void WXThumbnailsItem::refresh() {
  FOwner->itemChanged(this);
}

}  // namespace WXUtils
