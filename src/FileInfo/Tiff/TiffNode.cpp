#include "FileInfo/Tiff/TiffNode.h"

#include "FileInfo/Tiff/TiffFile.h"
#include "FileInfo/Tiff/TiffIFD.h"
#include "FileInfo/Tiff/TiffTag.h"
#include "Foundation/ByteOrder.h"

#include <stdexcept>

namespace FileInf {

namespace {

template <typename T>
int indexIn(const std::vector<std::unique_ptr<T>>& list, const T* node) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == node) return static_cast<int>(i);
  return -1;
}

template <typename T>
T* childAt(const std::vector<std::unique_ptr<T>>& list, std::size_t index) {
  if (index >= list.size()) throw std::out_of_range("TIFF node child index");
  return list[index].get();
}

// The tags that lead to IFDs of the image itself rather than to a maker's data.
bool isPointerTag(const TiffTag& tag) {
  switch (tag.tag()) {
    case 330:    // SubIFDs
    case 34665:  // Exif IFD
    case 34853:  // GPS IFD
    case 40965:  // interoperability IFD
      return true;
    default:
      return tag.dataType() == tdtIFD;
  }
}

}  // namespace

TiffNode::TiffNode(ETiffNodeType type, EByteOrder order, TiffNode* parent)
    : FNodeType(type), FByteOrder(order), FParent(parent) {}

TiffNode::~TiffNode() = default;

std::uint16_t TiffNode::tohost(const std::uint16_t& raw) const {
  return lsb() ? Utils::lsbtoh(raw) : Utils::msbtoh(raw);
}

std::uint32_t TiffNode::tohost(const std::uint32_t& raw) const {
  return lsb() ? Utils::lsbtoh(raw) : Utils::msbtoh(raw);
}

std::uint64_t TiffNode::tohost(const std::uint64_t& raw) const {
  return lsb() ? Utils::lsbtoh(raw) : Utils::msbtoh(raw);
}

TiffFile* TiffNode::parentFile() const {
  return FParent && FParent->nodeType() == ntFile ? static_cast<TiffFile*>(FParent) : nullptr;
}

TiffIFD* TiffNode::parentIFD() const {
  return FParent && FParent->nodeType() == ntIFD ? static_cast<TiffIFD*>(FParent) : nullptr;
}

TiffTag* TiffNode::parentTag() const {
  return FParent && FParent->nodeType() == ntTag ? static_cast<TiffTag*>(FParent) : nullptr;
}

std::uint64_t TiffNode::offsetAdjustment() const {
  std::uint64_t sum = 0;
  for (const TiffNode* node = this; node; node = node->FParent) sum += node->FOwnOffsetAdjustment;
  return sum;
}

TiffTag* TiffNode::tag(std::size_t index) const { return childAt(FTags, index); }
TiffIFD* TiffNode::ifd(std::size_t index) const { return childAt(FIFDs, index); }
TiffFile* TiffNode::file(std::size_t index) const { return childAt(FFiles, index); }

int TiffNode::indexOfTag(const TiffTag* node) const { return indexIn(FTags, node); }
int TiffNode::indexOfIFD(const TiffIFD* node) const { return indexIn(FIFDs, node); }
int TiffNode::indexOfFile(const TiffFile* node) const { return indexIn(FFiles, node); }

int TiffNode::indexInParent() const {
  if (!FParent) return -1;
  switch (FNodeType) {
    case ntFile:
      return FParent->indexOfFile(static_cast<const TiffFile*>(this));
    case ntIFD:
      return FParent->indexOfIFD(static_cast<const TiffIFD*>(this));
    case ntTag:
      return FParent->indexOfTag(static_cast<const TiffTag*>(this));
  }
  return -1;
}

const TiffTag* TiffNode::findTag(std::uint16_t number, bool recursive) const {
  for (const auto& t : FTags) {
    if (t->tag() == number) return t.get();
    if (recursive)
      if (const TiffTag* found = t->findTag(number, recursive)) return found;
  }
  if (FNodeType == ntIFD && !recursive) return nullptr;
  for (const auto& i : FIFDs)
    if (const TiffTag* found = i->findTag(number, recursive)) return found;
  for (const auto& f : FFiles)
    if (const TiffTag* found = f->findTag(number, recursive)) return found;
  return nullptr;
}

void TiffNode::gatherForCollect(std::vector<const TiffNode*>& work) const {
  const std::size_t first = work.size();
  for (const auto& i : FIFDs) work.push_back(i.get());
  for (const auto& f : FFiles) work.push_back(f.get());
  for (const auto& t : FTags)
    if ((t->ifdcount() == 0 && t->filecount() == 0) || isPointerTag(*t)) work.push_back(t.get());
  // Each gathered child is expanded the same way, in order, after all of them.
  const std::size_t last = work.size();
  for (std::size_t k = first; k < last; ++k) work[k]->gatherForCollect(work);
}

void TiffNode::collectIFDs(std::vector<const TiffIFD*>& list) const {
  std::vector<const TiffNode*> work;
  gatherForCollect(work);
  for (const TiffNode* node : work)
    if (node->nodeType() == ntIFD) list.push_back(static_cast<const TiffIFD*>(node));
}

TiffIFD* TiffNode::addIFD(std::unique_ptr<TiffIFD> child) {
  child->FParent = this;
  FIFDs.push_back(std::move(child));
  return FIFDs.back().get();
}

TiffFile* TiffNode::addFile(std::unique_ptr<TiffFile> child) {
  child->FParent = this;
  FFiles.push_back(std::move(child));
  return FFiles.back().get();
}

void TiffNode::reserveTags(std::size_t count) { FTags.reserve(count); }

TiffTag* TiffNode::addTag(std::unique_ptr<TiffTag> child) {
  child->FParent = this;
  FTags.push_back(std::move(child));
  return FTags.back().get();
}

}  // namespace FileInf
