#pragma once

#include <string>

namespace WXUtils {

class WXThumbnails;

// The thumbnail strip's listener. Every call names the sending strip first;
// -1 stands for no item. A listener that dies before its strip detaches
// itself first with WXThumbnails::setEventHandler(nullptr).
class WXThumbnailsEventHandler {
public:
  virtual ~WXThumbnailsEventHandler() = default;

  virtual void scrolled(WXThumbnails* strip) = 0;
  virtual void selectionChanged(WXThumbnails* strip, int index) = 0;
  // The user flipped the item's check box; its new state is already stored.
  virtual void checkToggled(WXThumbnails* strip, int index) = 0;
  // The element under the mouse changed: its item, or -1 outside items.
  virtual void hoverChanged(WXThumbnails* strip, int index) = 0;
  // Asked for every text while a label is edited, and once when the edit completes.
  virtual bool validateLabel(WXThumbnails* strip, int index, const std::wstring& label) = 0;
  // An accepted label has been stored in the item.
  virtual void labelChanged(WXThumbnails* strip, int index) = 0;
};

}  // namespace WXUtils
