#pragma once

#include <wx/bitmap.h>
#include <wx/object.h>

#include <string>

namespace WXUtils {

class WXThumbnails;
class WXThumbnailsItem;

// What an item asks of the strip that holds it.
class ThumbnailsItemOwner {
public:
  virtual bool useCheckBox() const = 0;
  // The item's look changed: the strip repaints when the item is in view.
  virtual void itemChanged(const WXThumbnailsItem* item) = 0;

protected:
  ~ThumbnailsItemOwner() = default;
};

// One cell of the thumbnail strip: a picture, a check box and a label. Owned
// by its strip, which keeps `index` equal to the item's position.
class WXThumbnailsItem : public wxObject {
public:
  WXThumbnailsItem(ThumbnailsItemOwner* owner, const std::wstring& label, int index);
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
  ThumbnailsItemOwner* FOwner;
  std::wstring FLabel;
  std::wstring FBadge;
  bool FCheckboxChecked = true;

  wxDECLARE_ABSTRACT_CLASS(WXThumbnailsItem);
};

}  // namespace WXUtils
