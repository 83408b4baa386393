#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Log {
class ObjectLogger;
}

namespace FileInf {

// One atom of a parsed QuickTime / ISO media file, always held by shared
// pointers. A top-level atom knows its position in the parser's view and in
// the logical file (the file as it is reassembled when its head and media
// data lie apart); a child knows only its offset in its parent, and its other
// positions follow from the parent's. Children are owned; the parent pointer
// is not (a child never outlives its parent's tree).
class QuickTimeAtomInfo {
 public:
  using Children = std::map<std::uint64_t, std::shared_ptr<QuickTimeAtomInfo>>;

  // A top-level atom.
  QuickTimeAtomInfo(std::uint64_t positionInParent, std::uint64_t positionInParserView, std::uint32_t type,
                    std::uint64_t size);
  // A child atom, `positionInParent` bytes into `parent`.
  QuickTimeAtomInfo(QuickTimeAtomInfo* parent, std::uint64_t positionInParent, std::uint32_t type,
                    std::uint64_t size);

  const std::string& identifier() const { return FIdentifier; }
  std::uint32_t type() const { return FType; }
  std::uint64_t size() const { return FSize; }
  std::uint64_t positionInParentAtom() const { return FPositionInParentNode; }
  std::uint64_t positionInParserView() const;
  std::uint64_t positionInLogicalFile() const;
  QuickTimeAtomInfo* parent() const { return FParent; }
  const Children& children() const { return FChildren; }

  // Stores the child under its position in this atom.
  void addChild(std::shared_ptr<QuickTimeAtomInfo> child);
  // The child of that type when exactly one child has it; else null.
  std::shared_ptr<QuickTimeAtomInfo> singleChildOfType(std::uint32_t type) const;

  // "FIdentifier", "FPositionInParentNode", "FPositionInParserView" (0 for a
  // child), "FSize", "PositionInLogicalFile"; not the children.
  void log(Log::ObjectLogger& logger) const;

 private:
  std::string FIdentifier;  // the four type bytes, first byte = most significant
  std::uint64_t FPositionInParentNode;
  std::uint64_t FSize;
  std::uint64_t FPositionInParserView;
  std::uint32_t FType;
  QuickTimeAtomInfo* FParent;
  Children FChildren;
};

}  // namespace FileInf
