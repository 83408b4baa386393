#pragma once

#include <functional>
#include <string>

namespace Image {
class Picture;
}
namespace VXApp {
class ScanResultItem;
}

// What the scan controller needs of the thumbnail strip, by item index, and
// the strip's notifications. The Scan page's strip window stands behind it;
// a test puts a plain list there. Handles stay valid while their item is in
// the strip, whatever is inserted or removed around it.
class ScanStripListener {
 public:
  virtual ~ScanStripListener() = default;
  virtual void scrolled() = 0;
  virtual void selectionChanged(int index) = 0;  // -1: none
  // The item's check box was flipped; its new state is already stored.
  virtual void checkToggled(int index) = 0;
  virtual void hoverChanged(int index) = 0;      // -1: no item under the mouse
  virtual bool validateLabel(int index, const std::wstring& label) = 0;
  // An accepted label has been stored in the item.
  virtual void labelChanged(int index) = 0;
};

class ScanStrip {
 public:
  using Handle = void*;

  virtual ~ScanStrip() = default;
  virtual void setListener(ScanStripListener* listener) = 0;
  virtual int count() const = 0;
  // [first, last): the items that may be in view.
  virtual int firstVisibleItem() const = 0;
  virtual int lastVisibleItem() const = 0;
  // Horizontal distance from one cell to the next.
  virtual int cellPitch() const = 0;
  virtual Handle appendItem(const std::wstring& label, const std::string& key) = 0;
  // The item's current index, -1 when it is no longer in the strip.
  virtual int indexOf(Handle item) const = 0;
  virtual std::string key(int index) const = 0;
  virtual std::wstring label(int index) const = 0;
  virtual bool isChecked(int index) const = 0;
  // Sets the check box without telling the listener.
  virtual void setChecked(int index, bool checked) = 0;
  // The item's mark over its picture ("Deleted"); "" for none.
  virtual void setBadge(int index, const std::wstring& badge) = 0;
  virtual void setImage(int index, const Image::Picture& picture) = 0;
  virtual void removeItem(int index) = 0;
};

// The Scan page as its scan controller sees it.
class ScanUI {
 public:
  virtual ~ScanUI() = default;
  // The details of this found file, or none (null).
  virtual void showItemInfo(VXApp::ScanResultItem* item) = 0;
  // A new picture for the preview area; drawn on the page's next tick.
  // filePicture: the found file's own picture, scaled to the area; else a
  // placeholder (generating, failed, unsupported), never enlarged.
  virtual void setPreview(const Image::Picture& picture, bool filePicture) = 0;
  virtual ScanStrip* thumbnails() = 0;
};

// What a question of the scan rests on: the scan goes on (or ends) behind
// it. `stands` is asked while the question is up; once it answers false the
// question is over and closes, answering `overAnswer` (the answer that
// changes nothing).
struct QuestionGrounds {
  std::function<bool()> stands;
  int overAnswer = 0;
};

// What the scan controller needs of the wizard controller besides the
// application layer's scan operations.
class ScanHost {
 public:
  virtual ~ScanHost() = default;
  // Translates both keys (no variables) and asks modally on the top window;
  // the answer is the flag of the pressed button.
  virtual int askUser(const std::string& messageKey, const std::string& captionKey, unsigned flags,
                      const QuestionGrounds& grounds) = 0;
  virtual void updateButtons() = 0;
  virtual void updateState() = 0;
  // The text of a language key without variables.
  virtual std::wstring text(const std::string& key) = 0;
  // Width of the whole screen in pixels.
  virtual int screenWidth() = 0;
};
