#include "FileInfo/QuickTime/QuickTimeAtomInfo.h"

#include "Foundation/Log.h"

namespace FileInf {

namespace {
std::string identifierOf(std::uint32_t type) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>(type >> shift);
  return text;
}
}  // namespace

QuickTimeAtomInfo::QuickTimeAtomInfo(std::uint64_t positionInParent, std::uint64_t positionInParserView,
                                     std::uint32_t type, std::uint64_t size)
    : FIdentifier(identifierOf(type)),
      FPositionInParentNode(positionInParent),
      FSize(size),
      FPositionInParserView(positionInParserView),
      FType(type),
      FParent(nullptr) {}

QuickTimeAtomInfo::QuickTimeAtomInfo(QuickTimeAtomInfo* parent, std::uint64_t positionInParent, std::uint32_t type,
                                     std::uint64_t size)
    : FIdentifier(identifierOf(type)),
      FPositionInParentNode(positionInParent),
      FSize(size),
      FPositionInParserView(0),
      FType(type),
      FParent(parent) {}

std::uint64_t QuickTimeAtomInfo::positionInParserView() const {
  return FParent ? FParent->positionInParserView() + FPositionInParentNode : FPositionInParserView;
}

std::uint64_t QuickTimeAtomInfo::positionInLogicalFile() const {
  return FParent ? FParent->positionInLogicalFile() + FPositionInParentNode : FPositionInParentNode;
}

void QuickTimeAtomInfo::addChild(std::shared_ptr<QuickTimeAtomInfo> child) {
  const std::uint64_t position = child->positionInParentAtom();
  FChildren[position] = std::move(child);
}

std::shared_ptr<QuickTimeAtomInfo> QuickTimeAtomInfo::singleChildOfType(std::uint32_t type) const {
  std::shared_ptr<QuickTimeAtomInfo> found;
  for (const auto& [position, child] : FChildren) {
    if (child->type() != type) continue;
    if (found) return nullptr;
    found = child;
  }
  return found;
}

void QuickTimeAtomInfo::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FIdentifier", FIdentifier);
  Log::logField(logger, "FPositionInParentNode", FPositionInParentNode);
  Log::logField(logger, "FPositionInParserView", FPositionInParserView);
  Log::logField(logger, "FSize", FSize);
  Log::logField(logger, "PositionInLogicalFile", positionInLogicalFile());
}

}  // namespace FileInf
