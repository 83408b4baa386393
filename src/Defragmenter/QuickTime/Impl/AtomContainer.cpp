#include "Defragmenter/QuickTime/Impl/AtomContainer.h"

#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Foundation/Log.h"

#include <algorithm>

namespace ContentRecognition::QuickTime {

namespace {
using Label = Log::ObjectLogLineLabel;
using Log::kSpace;
}  // namespace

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
