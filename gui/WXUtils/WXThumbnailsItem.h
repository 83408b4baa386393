#pragma once

#include <wx/bitmap.h>
#include <wx/object.h>

#include <string>

namespace WXUtils {

class WXThumbnails;

// One cell of the thumbnail strip: a picture, a check box and a label. Owned
// by its strip, which keeps `index` equal to the item's position.
class WXThumbnailsItem : public wxObject {
public:
  WXThumbnailsItem(WXThumbnails* owner, const std::wstring& label, int index);
  ~WXThumbnailsItem() override;

  // The strip's user's own; the strip never reads it.
  std::string key;

  void setImage(wxBitmap image);
  wxBitmap getImage() const { return FImage; }
  const std::wstring& label() const { return FLabel; }
  void setLabel(const std::wstring& label);
  int index() const { return FIndex; }
  bool isCheckboxChecked() const { return FCheckboxChecked; }
  void setCheckboxChecked(bool checked);
  // A short mark drawn over the picture's top left corner ("Deleted"); none
  // when empty.
  const std::wstring& badge() const { return FBadge; }
  void setBadge(const std::wstring& badge);
  // Repaints the strip when this item is in view.
  void refresh();

private:
  friend class WXThumbnails;

  int FIndex;
  wxBitmap FImage;
  WXThumbnails* FOwner;
  std::wstring FLabel;
  std::wstring FBadge;
  bool FCheckboxChecked = true;

  wxDECLARE_ABSTRACT_CLASS(WXThumbnailsItem);
};

}  // namespace WXUtils
