#include "Defragmenter/QuickTime/Impl/AtomInformation.h"

#include "BlockIO/DataView.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace ContentRecognition::QuickTime {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

std::string typeText(const Atom32& header) { return std::string(reinterpret_cast<const char*>(header.typeBytes()), 4); }

}  // namespace

AtomInformation::AtomInformation(Utils::DataView& source, std::uint64_t offset) : FSource(source) {
  const Atom64 header = readAtomHeader(source, offset);
  FSection = FileLayoutSection::createFromSourceExtent(offset, atomSize(header));
  FType = atomType(header);
  FIs64Bit = hasExtendedSize(header);
  FStringIdentifier = typeText(header);
}

AtomInformation::AtomInformation(Utils::DataView& source, std::uint64_t offset, std::uint64_t offsetInParent)
    : FSource(source) {
  const Atom64 header = readAtomHeader(source, offset);
  FSection = FileLayoutSection::createPlacedContiguous(offset, offsetInParent, atomSize(header));
  FType = atomType(header);
  FIs64Bit = hasExtendedSize(header);
  FStringIdentifier = typeText(header);
}

AtomInformation::AtomInformation(Utils::DataView& source, const FileLayoutSection& section) : FSource(source) {
  const Atom64 header = readAtomHeader(source, section.sourceBegin());
  FSection = section;
  FType = atomType(header);
  FIs64Bit = hasExtendedSize(header);
  FStringIdentifier = typeText(header);
}

AtomInformation::AtomInformation(Utils::DataView& source, const FileLayoutSection& section,
                                 std::shared_ptr<Utils::DataView> content, bool certain)
    : FSource(source), FContent(std::move(content)), FCertain(certain) {
  const Atom64 header = readAtomHeader(*FContent, 0);
  FSection = section;
  FType = atomType(header);
  FIs64Bit = hasExtendedSize(header);
  FStringIdentifier = typeText(header);
}

AtomInformation::~AtomInformation() = default;

bool isValidChildAtom(const Atom64& header, const AtomInformation& parent, std::uint64_t offsetInParent) {
  if (!isValidFourCC(reinterpret_cast<const char*>(header.typeBytes()))) return false;
  const std::uint64_t size = atomSize(header);
  const std::uint64_t parentLength = parent.section().logicalLength();
  // A size below the header (an extended size of 0 included) gives no length
  // to step over.
  return size >= atomHeaderLength(header) && offsetInParent <= parentLength && size <= parentLength - offsetInParent;
}

bool AtomInformation::parseChildren() {
  std::uint64_t atomBudget = kMaxAtomsPerParse;
  if (!FContent) return parseChildren(0, atomBudget);
  // The children are read from the copy, as from a whole atom at offset 0,
  // and keep their offsets there.
  auto whole = std::make_shared<AtomInformation>(*FContent, 0, 0);
  whole->setVerboseDebug(verboseDebug());
  const bool result = whole->parseChildren(0, atomBudget);
  for (const auto& child : *whole) insertChildAtom(child);
  return result;
}

bool AtomInformation::parseChildren(unsigned depth, std::uint64_t& atomBudget) {
  if (!FSection.hasSourceBoundaries()) {
    LOG_ERROR << std::hex << "Cannot parse children of atoms without boundaries in source";
    return false;
  }
  if (!FSection.isContiguous()) {
    LOG_ERROR << std::hex << "Cannot parse children of fragmented atoms";
    return false;
  }
  // Both limits are met by every container past them, so their lines are
  // trace lines like the walk's other refusals.
  if (depth >= kMaxNestingDepth) {
    if (verboseDebug()) LOG_TRACE << std::hex << "Stopping parse, atoms nested too deeply";
    return false;
  }
  // No container type is a full atom: the children follow the plain header.
  const std::uint64_t headerLength = FIs64Bit ? 16 : 8;
  if (FSection.logicalLength() < headerLength) return false;
  std::uint64_t position = FSection.sourceBegin() + headerLength;
  std::uint64_t offset = headerLength;
  const std::uint64_t end = FSection.sourceEnd();
  bool result = true;
  while (position < end) {
    // Four zero bytes end the list; they may be the last bytes of the view.
    if (FSource.at<std::uint32_t>(position) == 0) {
      if (verboseDebug()) LOG_TRACE << std::hex << "Stopping parse, found terminator";
      break;
    }
    const Atom64 header = readAtomHeader(FSource, position);
    if (!isValidChildAtom(header, *this, offset)) {
      if (verboseDebug()) LOG_TRACE << std::hex << "Stopping parse, atom is not a valid child: " << Label("Atom") << header;
      return false;
    }
    if (atomBudget == 0) {
      if (verboseDebug()) LOG_TRACE << std::hex << "Stopping parse, too many atoms";
      return false;
    }
    --atomBudget;
    auto child = std::make_shared<AtomInformation>(FSource, position, offset);
    child->setVerboseDebug(verboseDebug());
    insertChildAtom(child);
    if (isContainerAtomType(child->type()) && !child->parseChildren(depth + 1, atomBudget)) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "Could not parse children, deferring failure return: " << Label("Info") << child;
      result = false;
    }
    // Valid children end inside this atom, so neither sum wraps.
    const std::uint64_t length = child->section().logicalLength();
    offset += length;
    position += length;
  }
  return result;
}

void AtomInformation::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FStringIdentifier", FStringIdentifier);
  Log::logField(logger, "FSection", FSection);
  AtomContainer::log(logger);
}

void AtomInformation::setVerboseDebug(bool verbose) {
  AtomContainer::setVerboseDebug(verbose);
  FSection.setVerboseDebug(verbose);
}

// The container's members: its code reads the atoms it holds, and every atom
// is itself a container, so the two are one component.

AtomContainer::~AtomContainer() = default;

void AtomContainer::insertChildAtom(const std::shared_ptr<AtomInformation>& atom) {
  if (!atom || !atom->section().isPlacedInParent()) return;
  const std::uint64_t begin = atom->section().parentBegin();
  const std::uint64_t end = atom->section().parentEnd();
  // The children are sorted, so the search is a bisection; the last child
  // beginning at or before the new one is the first that may overlap it.
  auto position = std::upper_bound(FChildren.begin(), FChildren.end(), begin,
                                   [](std::uint64_t value, const std::shared_ptr<AtomInformation>& child) {
                                     return value < child->section().parentBegin();
                                   });
  if (position != FChildren.begin()) --position;
  for (; position != FChildren.end(); ++position) {
    const FileLayoutSection& child = (*position)->section();
    if (child.parentBegin() >= end) break;
    if (child.parentEnd() > begin) {
      LOG_WARNING << std::hex << "Inserting new atom would overlap. " << Label("Info") << atom << kSpace
                  << Label("Child") << *position;
      return;
    }
  }
  FChildren.insert(position, atom);
  onChildAtomInserted(atom);
}

std::shared_ptr<AtomInformation> AtomContainer::back() const {
  return FChildren.empty() ? nullptr : FChildren.back();
}

bool AtomContainer::containsAtomOfType(std::uint32_t type) const {
  return findChildAtom([type](const AtomInformation& atom) { return atom.type() == type; }, 0) != end();
}

AtomContainer::iterator AtomContainer::findChildAtom(const Predicate& predicate, std::uint32_t skip) {
  for (auto it = FChildren.begin(); it != FChildren.end(); ++it) {
    if (!predicate(**it)) continue;
    if (skip == 0) return it;
    --skip;
  }
  return FChildren.end();
}

AtomContainer::const_iterator AtomContainer::findChildAtom(const Predicate& predicate, std::uint32_t skip) const {
  return const_cast<AtomContainer*>(this)->findChildAtom(predicate, skip);
}

std::shared_ptr<AtomInformation> AtomContainer::findUniqueAtomOfType(std::uint32_t type) const {
  const auto ofType = [type](const AtomInformation& atom) { return atom.type() == type; };
  const auto first = findChildAtom(ofType, 0);
  if (first == end()) return nullptr;
  if (std::find_if(std::next(first), end(), [&](const auto& child) { return ofType(*child); }) != end())
    return nullptr;
  return *first;
}

void AtomContainer::log(Log::ObjectLogger& logger) const { Log::logField(logger, "FChildren", FChildren); }

void AtomContainer::onChildAtomInserted(const std::shared_ptr<AtomInformation>&) {}

}  // namespace ContentRecognition::QuickTime
