#include "VXApp/TextDigestSet.h"

#include <nettle/md5.h>

#include <cstring>

namespace VXApp {

TextDigestSet::Digest TextDigestSet::digestOf(std::string_view text) {
  md5_ctx context;
  md5_init(&context);
  md5_update(&context, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
  std::uint8_t bytes[MD5_DIGEST_SIZE];
  md5_digest(&context, sizeof bytes, bytes);
  Digest digest;
  std::memcpy(&digest.FLow, bytes, sizeof digest.FLow);
  std::memcpy(&digest.FHigh, bytes + sizeof digest.FLow, sizeof digest.FHigh);
  // {0, 0} marks a free slot.
  if (digest == Digest{}) digest.FHigh = 1;
  return digest;
}

bool TextDigestSet::insert(std::string_view text) {
  const Digest digest = digestOf(text);
  if ((FSize + 1) * 4 > FCapacity * 3) grow();
  std::size_t slot = static_cast<std::size_t>(digest.FLow) & mask();
  for (; !(FSlots[slot] == Digest{}); slot = (slot + 1) & mask())
    if (FSlots[slot] == digest) return false;
  FSlots[slot] = digest;
  ++FSize;
  return true;
}

void TextDigestSet::clear() {
  FSlots.reset();
  FCapacity = 0;
  FSize = 0;
}

void TextDigestSet::grow() {
  const std::size_t capacity = FCapacity == 0 ? 64 : FCapacity * 2;
  std::unique_ptr<Digest[]> slots(new Digest[capacity]);
  for (std::size_t i = 0; i < FCapacity; ++i) {
    if (FSlots[i] == Digest{}) continue;
    std::size_t slot = static_cast<std::size_t>(FSlots[i].FLow) & (capacity - 1);
    while (!(slots[slot] == Digest{})) slot = (slot + 1) & (capacity - 1);
    slots[slot] = FSlots[i];
  }
  FSlots = std::move(slots);
  FCapacity = capacity;
}

}  // namespace VXApp
