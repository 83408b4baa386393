#pragma once

#include "FileInfo/FileInformation.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace FileInf {

class TiffFile;
class TiffIFD;
class TiffTag;

enum ETiffNodeType : std::uint32_t {
  ntFile = 0,
  ntIFD = 1,
  ntTag = 2,
};

// A node of a parsed TIFF structure: a structure (TiffFile), an image file
// directory (TiffIFD) or one directory entry (TiffTag). A node owns its
// children; a TiffFile holds IFDs, an IFD holds tags, a tag holds the IFDs and
// nested structures its value points to.
//
// Offsets stored in a node count from the origin of the structure holding it;
// the root of a nested structure records how far its origin lies from the
// enclosing one (ownOffsetAdjustment), and offsetAdjustment() adds these up to
// the outermost origin. The tree holds no file bytes but each entry's four
// value bytes: values are read through a view the caller passes in.
// Built and read by one thread.
class TiffNode {
 public:
  virtual ~TiffNode();
  TiffNode(const TiffNode&) = delete;
  TiffNode& operator=(const TiffNode&) = delete;

  ETiffNodeType nodeType() const { return FNodeType; }
  EByteOrder byteOrder() const { return FByteOrder; }
  bool lsb() const { return FByteOrder == boLSB; }

  // A raw value as stored in the structure, in host order (any byte order but
  // LSB is taken as big-endian).
  std::uint16_t tohost(const std::uint16_t& raw) const;
  std::uint32_t tohost(const std::uint32_t& raw) const;
  std::uint64_t tohost(const std::uint64_t& raw) const;

  TiffNode* parent() const { return FParent; }
  TiffFile* parentFile() const;
  TiffIFD* parentIFD() const;
  TiffTag* parentTag() const;

  std::uint64_t ownOffsetAdjustment() const { return FOwnOffsetAdjustment; }
  void addOwnOffsetAdjustment(std::uint64_t delta) { FOwnOffsetAdjustment += delta; }
  // Own adjustment plus every ancestor's: from this structure's origin to the
  // outermost one. 64-bit: a nested origin past 4 GiB is not folded back.
  std::uint64_t offsetAdjustment() const;

  std::size_t tagcount() const { return FTags.size(); }
  std::size_t ifdcount() const { return FIFDs.size(); }
  std::size_t filecount() const { return FFiles.size(); }
  // Throw std::out_of_range for an index outside the list.
  TiffTag* tag(std::size_t index) const;
  TiffIFD* ifd(std::size_t index) const;
  TiffFile* file(std::size_t index) const;

  // -1 when the node is not a child of this one.
  int indexOfTag(const TiffTag* node) const;
  int indexOfIFD(const TiffIFD* node) const;
  int indexOfFile(const TiffFile* node) const;
  // This node's index in its parent's list of its kind; -1 without a parent.
  int indexInParent() const;

  // Depth-first: own tags in order (each tag's subtree right after it when
  // recursive), then child IFDs, then child files. An IFD searched without
  // recursion answers from its own entries only; a root searched without
  // recursion answers from the entries of its IFD chain.
  const TiffTag* findTag(std::uint16_t number, bool recursive) const;

  // Appends the IFDs below this node that lie outside maker notes and other
  // structures nested under a tag: the IFD chains and what the pointer tags
  // (SubIFDs, Exif, GPS, interoperability, tags of the IFD type) lead to.
  void collectIFDs(std::vector<const TiffIFD*>& list) const;

  // Adopt a child; its parent becomes this node. Answer the child.
  TiffIFD* addIFD(std::unique_ptr<TiffIFD> child);
  TiffFile* addFile(std::unique_ptr<TiffFile> child);
  TiffTag* addTag(std::unique_ptr<TiffTag> child);
  // Room for this many tags in all, before they are added.
  void reserveTags(std::size_t count);

 protected:
  TiffNode(ETiffNodeType type, EByteOrder order, TiffNode* parent);

 private:
  void gatherForCollect(std::vector<const TiffNode*>& work) const;

  ETiffNodeType FNodeType;
  EByteOrder FByteOrder;
  TiffNode* FParent;
  std::uint64_t FOwnOffsetAdjustment = 0;
  // Destroyed in reverse order: tags, then files, then IFDs.
  std::vector<std::unique_ptr<TiffIFD>> FIFDs;
  std::vector<std::unique_ptr<TiffFile>> FFiles;
  std::vector<std::unique_ptr<TiffTag>> FTags;
};

}  // namespace FileInf
