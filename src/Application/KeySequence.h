#pragma once

#include <string>
#include <vector>

namespace Application {

// A named hot key: one to five key codes typed in order while exactly the
// given modifier keys are held. Key codes are the toolkit's (letters as
// their upper-case ASCII code); modifiers are the toolkit's bits (Ctrl 2,
// Ctrl+Alt 3).
class KeySequence {
 public:
  KeySequence() = default;
  // key1 is always taken; the others up to the first -1.
  KeySequence(const std::string& name, int modifiers, int key1, int key2 = -1, int key3 = -1, int key4 = -1,
              int key5 = -1);

  int modifiers() const { return FModifiers; }
  const std::string& name() const { return FName; }
  int count() const { return static_cast<int>(FKeys.size()); }
  // Throws std::out_of_range past the last key.
  int key(int index) const;

 private:
  int FModifiers = 0;
  std::string FName;
  std::vector<int> FKeys;
};

}  // namespace Application
