#include "WXUtils/ThumbnailsModel.h"

#include "Foundation/Log.h"
#include "WXUtils/ThumbnailsModelHost.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace WXUtils {

namespace {

constexpr int keyEnd = 312;
constexpr int keyHome = 313;
constexpr int keyLeft = 314;
constexpr int keyRight = 316;

constexpr std::int64_t intMax = std::numeric_limits<int>::max();

int clampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), intMax));
}

}  // namespace

ThumbnailsModel::ThumbnailsModel(ThumbnailsModelHost& host) : FHost(host) {
  computeLayout();
}

bool ThumbnailsModel::setMetrics(const ThumbnailsMetrics& metrics, int labelTextHeight) {
  const auto& m = metrics;
  const bool negative = m.outerFrame < 0 || m.buttonToImage < 0 || m.imageSpacing < 0 || m.imageWidth < 0 ||
                        m.imageHeight < 0 || m.selectionFrame < 0 || m.labelHeight < 0;
  const std::int64_t cellHeight =
      2 * static_cast<std::int64_t>(m.selectionFrame) + m.imageHeight + m.labelHeight;
  if (negative || m.pitch() <= 0 || m.pitch() > intMax || cellHeight > intMax) {
    LOG_ERROR << "Thumbnail layout refused: outer frame " << m.outerFrame << ", button to image "
              << m.buttonToImage << ", image spacing " << m.imageSpacing << ", image " << m.imageWidth
              << " x " << m.imageHeight << ", selection frame " << m.selectionFrame << ", label height "
              << m.labelHeight << " (pitch " << m.pitch() << ")";
    return false;
  }
  FMetrics = metrics;
  FLabelTextHeight = labelTextHeight;
  computeLayout();
  return true;
}

void ThumbnailsModel::computeLayout() {
  const auto& m = FMetrics;
  FPictureRect = {m.selectionFrame, m.selectionFrame, m.imageWidth, m.imageHeight};
  FCheckBoxRect = {m.selectionFrame, m.selectionFrame + m.imageHeight, m.labelHeight, m.labelHeight};
  FLabelRect = {m.selectionFrame + m.labelHeight, m.selectionFrame + m.imageHeight,
                m.imageWidth - m.labelHeight, m.labelHeight};
  FPitch = static_cast<int>(m.pitch());
}

void ThumbnailsModel::layoutControls(StripSize leftButton, StripSize rightButton) {
  const StripSize client = FHost.clientAreaSize();
  const auto& m = FMetrics;
  FLeftButton = {};
  if (leftButton.width > 0 && leftButton.height > 0)
    FLeftButton = {m.outerFrame, (client.height - leftButton.height) / 2, leftButton.width, leftButton.height};
  FRightButton = {};
  if (rightButton.width > 0 && rightButton.height > 0)
    FRightButton = {client.width - m.outerFrame - rightButton.width, (client.height - rightButton.height) / 2,
                    rightButton.width, rightButton.height};
  const int left = m.outerFrame + FLeftButton.width + m.buttonToImage;
  const int right = client.width - m.outerFrame - FRightButton.width - m.buttonToImage;
  FItemsArea = {};
  if (left < right) {
    const int cellHeight = m.imageHeight + 2 * m.selectionFrame + m.labelHeight;
    FItemsArea = {left, (client.height - cellHeight) / 2, right - left, cellHeight};
  }
}

StripRect ThumbnailsModel::itemRect(int index) const {
  const auto& m = FMetrics;
  return {clampToInt(static_cast<std::int64_t>(index) * FPitch), 0, m.imageWidth + 2 * m.selectionFrame,
          m.imageHeight + m.labelHeight + 2 * m.selectionFrame};
}

StripRect ThumbnailsModel::itemClientRect(int index) const {
  StripRect r = itemRect(index);
  r.x = r.x - FScrollPosition + FItemsArea.x;
  r.y += FItemsArea.y;
  return r;
}

int ThumbnailsModel::firstVisibleItem() const {
  return FScrollPosition / FPitch;
}

int ThumbnailsModel::lastVisibleItem() const {
  const std::int64_t width = FHost.clientAreaSize().width;
  const std::int64_t last = (FScrollPosition + width - 1) / FPitch + 1;
  return static_cast<int>(std::min<std::int64_t>(last, FCount));
}

bool ThumbnailsModel::isItemVisible(int index) const {
  return firstVisibleItem() <= index && index < lastVisibleItem();
}

int ThumbnailsModel::maxScrollPosition() const {
  const std::int64_t range = static_cast<std::int64_t>(FPitch) * FCount - FItemsArea.width;
  return static_cast<int>(std::clamp<std::int64_t>(range, 0, intMax));
}

void ThumbnailsModel::setScrollPosition(int position) {
  position = std::clamp(position, 0, maxScrollPosition());
  if (position == FScrollPosition)
    return;
  FScrollPosition = position;
  updateScrollBar();
  FHost.invalidate();
  FHost.scrolled();
}

void ThumbnailsModel::scrollBy(int delta) {
  setScrollPosition(clampToInt(static_cast<std::int64_t>(FScrollPosition) + delta));
}

void ThumbnailsModel::reapplyScrollPosition() {
  const int position = FScrollPosition;
  FScrollPosition = -1;
  setScrollPosition(position);
}

void ThumbnailsModel::ensureVisible(int index) {
  if (index < 0 || index >= FCount)
    return;
  const StripRect cell = itemRect(index);
  const int lastColumn = cell.x + cell.width - 1;
  if (cell.x < FScrollPosition)
    setScrollPosition(cell.x);
  else if (lastColumn > FScrollPosition + FItemsArea.width)
    setScrollPosition(lastColumn - FItemsArea.width);
}

void ThumbnailsModel::setSelection(int index) {
  if (index >= FCount)
    index = FCount - 1;
  if (index < 0)
    index = -1;
  if (index == FSelection)
    return;
  FSelection = index;
  if (index >= 0) {
    ensureVisible(index);
    // The strip may have scrolled under the pointer.
    const StripPoint mouse = FHost.mousePosition();
    setPushedElement({});
    setHoverElement(hitTest(mouse));
  }
  FHost.selectionChanged(index);
  FHost.invalidate();
}

bool ThumbnailsModel::handleNavigationKey(int keyCode) {
  switch (keyCode) {
  case keyLeft:
    if (FSelection >= 1)
      setSelection(FSelection - 1);
    return true;
  case keyRight:
    if (FSelection + 1 < FCount)
      setSelection(FSelection + 1);
    return true;
  case keyHome:
    setSelection(0);
    return true;
  case keyEnd:
    setSelection(FCount - 1);
    return true;
  default:
    return false;
  }
}

VisibleElement ThumbnailsModel::hitTest(StripPoint p) const {
  if (FLeftButton.contains(p))
    return {veButtonLeft, 0};
  if (FRightButton.contains(p))
    return {veButtonRight, 0};
  if (!FItemsArea.contains(p))
    return {};
  const std::int64_t stripX = static_cast<std::int64_t>(p.x) + FScrollPosition - FItemsArea.x;
  const int y = p.y - FItemsArea.y;
  const std::int64_t index = stripX / FPitch;
  if (index >= FCount)
    return {};
  const int i = static_cast<int>(index);
  const StripRect cell = itemRect(i);
  const StripPoint local{static_cast<int>(stripX - cell.x), y - cell.y};
  if (local.x >= cell.width || local.y < 0 || local.y >= cell.height)
    return {};  // the spacing gap, or above or below the cell
  if (FCheckBoxRect.contains(local))
    return {veItemCheckBox, i};
  if (FPictureRect.contains(local))
    return {veItemImage, i};
  if (FLabelRect.contains(local))
    return {veItemLabel, i};
  return {veItem, i};
}

void ThumbnailsModel::setHoverElement(const VisibleElement& element) {
  if (element == FHover)
    return;
  FHost.hoverChanged(element.isItem() ? element.index : -1);
  FHover = element;
  FHost.invalidate();
}

void ThumbnailsModel::setPushedElement(const VisibleElement& element) {
  if (element == FPushed)
    return;
  FPushed = element;
  FHost.invalidate();
}

void ThumbnailsModel::itemInserted(int position) {
  if (FEditIndex >= position)
    FHost.cancelEditing();
  ++FCount;
  if (FSelection >= position)
    setSelection(FSelection + 1);
  if (position < firstVisibleItem())
    setScrollPosition(clampToInt(static_cast<std::int64_t>(FScrollPosition) + FMetrics.pitch()));
  else if (position < lastVisibleItem())
    FHost.invalidate();
  updateScrollBar();
}

void ThumbnailsModel::itemRemoved(int position) {
  if (FEditIndex >= position)
    FHost.cancelEditing();
  --FCount;
  if (position == FSelection)
    setSelection(-1);
  else if (position < FSelection)
    setSelection(FSelection - 1);
  if (position < firstVisibleItem())
    setScrollPosition(clampToInt(static_cast<std::int64_t>(FScrollPosition) - FMetrics.pitch()));
  else if (position < lastVisibleItem())
    FHost.invalidate();
  updateScrollBar();
}

void ThumbnailsModel::clear() {
  FCount = 0;
  setScrollPosition(0);
  FSelection = -1;
  updateScrollBar();
  FHost.invalidate();
}

void ThumbnailsModel::startSmoothScroll(std::uint64_t nowMS) {
  FScrollStartMS = nowMS;
  FScrollStartPosition = FScrollPosition;
}

void ThumbnailsModel::smoothScrollStep(std::uint64_t nowMS) {
  if (FPushed.type != veButtonLeft && FPushed.type != veButtonRight)
    return;
  const double elapsed =
      static_cast<double>(static_cast<std::int64_t>(nowMS - FScrollStartMS)) / 1000.0;
  const double direction = FPushed.type == veButtonLeft ? -1.0 : 1.0;
  const double target = FScrollPixelsPerSecond * elapsed * direction + FScrollStartPosition;
  // Clamped before the conversion: a double out of int's range has no int value.
  const double limited = std::clamp(target, -1.0, static_cast<double>(intMax));
  setScrollPosition(static_cast<int>(std::trunc(limited)));
}

void ThumbnailsModel::endButtonScroll(std::uint64_t nowMS) {
  if (FPushed.type != veButtonLeft && FPushed.type != veButtonRight) return;
  if (nowMS - FScrollStartMS >= clickMS) return;
  const int pitch = std::max(FPitch, 1);
  const int page = std::max(FItemsArea.width / pitch, 1) * pitch;
  const std::int64_t target =
      static_cast<std::int64_t>(FScrollStartPosition) + (FPushed.type == veButtonLeft ? -page : page);
  setScrollPosition(static_cast<int>(std::clamp<std::int64_t>(target, 0, intMax)));
}

void ThumbnailsModel::wheelScroll(int steps) {
  const std::int64_t target = static_cast<std::int64_t>(FScrollPosition) + static_cast<std::int64_t>(steps) * FPitch;
  setScrollPosition(static_cast<int>(std::clamp<std::int64_t>(target, 0, intMax)));
}

StripSize ThumbnailsModel::bestSize(int scrollBarHeight) const {
  const auto& m = FMetrics;
  return {2 * m.outerFrame + 2 * m.buttonToImage + 2 * m.selectionFrame + m.imageWidth + FLeftButton.width,
          2 * m.outerFrame + 2 * m.selectionFrame + m.imageHeight + m.labelHeight +
              (scrollBarHeight >= 0 ? scrollBarHeight : 16)};
}

void ThumbnailsModel::updateScrollBar() {
  FHost.updateScrollBar(FScrollPosition, maxScrollPosition() + 1, FItemsArea.width);
}

void ThumbnailsModel::log(Log::ObjectLogger&) const {}

}  // namespace WXUtils
