#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace Log {
class ObjectLogger;
}

namespace ContentRecognition::QuickTime {

class AtomInformation;

// The child atoms of a file being rebuilt or of one atom, ordered by their
// place in the parent; no two children's ranges in the parent overlap, and
// every child is placed. Children are shared: a copy of a container refers to
// the same child objects, and a child lives while anyone holds it. Only the
// direct children are searched. Scan thread only, no locks. The members are
// defined in AtomInformation.cpp, beside the atoms they read.
class AtomContainer {
 public:
  using Children = std::deque<std::shared_ptr<AtomInformation>>;
  using iterator = Children::iterator;
  using const_iterator = Children::const_iterator;
  using Predicate = std::function<bool(const AtomInformation&)>;

  AtomContainer() = default;
  AtomContainer(const AtomContainer&) = default;
  AtomContainer& operator=(const AtomContainer&) = default;
  virtual ~AtomContainer();

  // Inserts the atom at its place and then calls onChildAtomInserted. An
  // atom not placed in the parent (or null) is ignored without a word; one
  // whose range overlaps a child (itself included) is refused with a warning.
  void insertChildAtom(const std::shared_ptr<AtomInformation>& atom);

  iterator begin() { return FChildren.begin(); }
  iterator end() { return FChildren.end(); }
  const_iterator begin() const { return FChildren.begin(); }
  const_iterator end() const { return FChildren.end(); }
  // The last child; empty when there is none.
  std::shared_ptr<AtomInformation> back() const;
  bool isEmpty() const { return FChildren.empty(); }

  bool containsAtomOfType(std::uint32_t type) const;
  // The first child the predicate holds for after skipping `skip` such
  // children; end() when there is none.
  iterator findChildAtom(const Predicate& predicate, std::uint32_t skip);
  const_iterator findChildAtom(const Predicate& predicate, std::uint32_t skip) const;
  // The one child of the type; empty when none or several have it.
  std::shared_ptr<AtomInformation> findUniqueAtomOfType(std::uint32_t type) const;

  bool verboseDebug() const { return FVerboseDebug; }
  virtual void setVerboseDebug(bool verbose) { FVerboseDebug = verbose; }

  // "FChildren", each child with its own subtree.
  virtual void log(Log::ObjectLogger& logger) const;

 protected:
  // After every insertion, with the inserted child.
  virtual void onChildAtomInserted(const std::shared_ptr<AtomInformation>& atom);

 private:
  Children FChildren;
  bool FVerboseDebug = false;
};

}  // namespace ContentRecognition::QuickTime
