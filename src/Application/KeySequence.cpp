#include "Application/KeySequence.h"

#include <stdexcept>

namespace Application {

KeySequence::KeySequence(const std::string& name, int modifiers, int key1, int key2, int key3, int key4, int key5)
    : FModifiers(modifiers), FName(name), FKeys{key1} {
  for (const int key : {key2, key3, key4, key5}) {
    if (key == -1) break;
    FKeys.push_back(key);
  }
}

int KeySequence::key(int index) const {
  if (index < 0 || index >= count()) throw std::out_of_range("KeySequence::key: index out of range");
  return FKeys[static_cast<std::size_t>(index)];
}

}  // namespace Application
