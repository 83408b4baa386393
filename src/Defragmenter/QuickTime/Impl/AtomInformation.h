#pragma once

#include "Defragmenter/FileLayoutSection.h"
#include "Defragmenter/QuickTime/Impl/AtomContainer.h"
#include "Defragmenter/QuickTime/Impl/AtomHeaders.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Utils {
class DataView;
}

namespace ContentRecognition::QuickTime {

// One atom found in the source view: where its bytes lie (its section), its
// type, whether its header has the 64-bit size, and the child atoms read by
// parseChildren. The view is borrowed and must outlive the atom; every source
// offset of the atom and its children is an offset in it. Always held by
// shared pointer. Scan thread only.
class AtomInformation : public AtomContainer {
 public:
  // parseChildren nests containers at most this deep, and one call reads at
  // most kMaxAtomsPerParse atoms in all: a hostile moov can neither overflow
  // the stack nor fill memory with 8-byte atoms.
  static constexpr unsigned kMaxNestingDepth = 64;
  static constexpr std::uint64_t kMaxAtomsPerParse = std::uint64_t{1} << 16;

  // The header at `offset` is read at once (Utils::DataAccessError when the
  // view lacks it); the atom is not made then. The section spans
  // [offset, offset + atom size), unplaced; with `offsetInParent` it is placed
  // there. A size of 0 leaves the section invalid.
  AtomInformation(Utils::DataView& source, std::uint64_t offset);
  AtomInformation(Utils::DataView& source, std::uint64_t offset, std::uint64_t offsetInParent);
  // An atom whose bytes are not contiguous (a rebuilt mdat with gaps): the
  // section is taken as it is; the header at its source begin gives the type.
  AtomInformation(Utils::DataView& source, const FileLayoutSection& section);
  // A container whose bytes other files' clusters interrupt (a moov split
  // across clusters): the section with its gaps in `source`, and the atom's
  // bytes in order in `content`, which the atom keeps and from which
  // parseChildren reads its children (their offsets are offsets there).
  // `certain` false when another placement of a gap read as well.
  AtomInformation(Utils::DataView& source, const FileLayoutSection& section, std::shared_ptr<Utils::DataView> content,
                  bool certain);
  ~AtomInformation() override;

  std::uint32_t type() const { return FType; }
  bool is64Bit() const { return FIs64Bit; }
  // The four type bytes as stored.
  const std::string& identifier() const { return FStringIdentifier; }
  FileLayoutSection& section() { return FSection; }
  const FileLayoutSection& section() const { return FSection; }
  Utils::DataView& source() const { return FSource; }
  // Where the children's offsets lie: the source, or a split atom's content.
  Utils::DataView& childView() const { return FContent ? *FContent : FSource; }
  // False for a split atom whose gaps could also lie elsewhere.
  bool placementCertain() const { return FCertain; }

  // Reads the children right after the header and, for container types,
  // theirs in turn (depth first). Stops at the end of the atom, at a zero
  // size (the terminator, still true; its 4 bytes suffice, as a header's 8
  // do when it has no extended size) or at the first child that is no
  // valid child (false). A container child whose own parse fails makes the
  // result false but the walk goes on. False at once for an atom without
  // source boundaries or with gaps. A header the view cannot supply throws
  // Utils::DataAccessError; the children read until then stay.
  [[nodiscard]] bool parseChildren();

  // "FStringIdentifier", "FSection", then the children.
  void log(Log::ObjectLogger& logger) const override;
  // Also the section's flag.
  void setVerboseDebug(bool verbose) override;

 private:
  [[nodiscard]] bool parseChildren(unsigned depth, std::uint64_t& atomBudget);

  Utils::DataView& FSource;
  std::shared_ptr<Utils::DataView> FContent;
  bool FCertain = true;
  FileLayoutSection FSection;
  std::string FStringIdentifier;
  std::uint32_t FType = 0;
  bool FIs64Bit = false;
};

// The header of a candidate child `offsetInParent` bytes into `parent`:
// plausible type characters, at least its header's length, and an end within
// the parent's length (no wrap-around).
bool isValidChildAtom(const Atom64& header, const AtomInformation& parent, std::uint64_t offsetInParent);

}  // namespace ContentRecognition::QuickTime
