#include "Foundation/ByteBufferList.h"

#include <algorithm>
#include <cstring>

namespace Utils {

ByteBufferList::ByteBufferList(std::uint64_t blockSize) : FBlockSize(blockSize) {}

void ByteBufferList::clear() {
  FBlocks.clear();
  FSize = 0;
}

void ByteBufferList::append(std::unique_ptr<ByteBuffer> buffer) {
  if (!buffer) return;
  FSize += buffer->size();
  FBlocks.push_back(std::move(buffer));
}

void ByteBufferList::append(const std::uint8_t* begin, const std::uint8_t* end) {
  append(std::make_unique<ByteBuffer>(begin, end));
}

std::uint8_t* ByteBufferList::appendPointer(std::uint64_t n) {
  if (!FBlocks.empty()) {
    ByteBuffer& last = *FBlocks.back();
    if (n <= last.capacity() - last.size()) {
      FSize += n;
      return last.appendPointer(n);
    }
    if (n <= FBlockSize && last.size() <= FBlockSize - n) {
      last.reserve(FBlockSize);
      FSize += n;
      return last.appendPointer(n);
    }
  }
  FBlocks.push_back(std::make_unique<ByteBuffer>(std::max(FBlockSize, n)));
  FSize += n;
  return FBlocks.back()->appendPointer(n);
}

std::size_t ByteBufferList::findBlock(std::uint64_t& offset) const {
  std::size_t i = 0;
  while (i < FBlocks.size() && offset >= FBlocks[i]->size()) offset -= FBlocks[i++]->size();
  return i;
}

std::uint8_t* ByteBufferList::join(std::uint64_t offset, std::uint64_t length) const {
  if (length == 0 || length > FSize || offset > FSize - length) return nullptr;
  const std::size_t i = findBlock(offset);
  ByteBuffer& block = *FBlocks[i];
  const std::uint64_t needed = offset + length;
  if (block.capacity() < needed) block.reserve(4 * needed);
  while (block.size() < needed) {
    ByteBuffer& next = *FBlocks[i + 1];
    const std::uint64_t count = next.size();
    if (count != 0) std::memcpy(block.appendPointer(count), next.data(), count);
    FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(i + 1));
  }
  return block.data(offset);
}

std::uint8_t* ByteBufferList::data(std::uint64_t offset, std::uint64_t length) { return join(offset, length); }

const std::uint8_t* ByteBufferList::data(std::uint64_t offset, std::uint64_t length) const {
  return join(offset, length);
}

void ByteBufferList::skip(std::uint64_t n) {
  if (n >= FSize) {
    clear();
    return;
  }
  while (n >= FBlocks.front()->size()) {
    n -= FBlocks.front()->size();
    FSize -= FBlocks.front()->size();
    FBlocks.pop_front();
  }
  if (n > 0) {
    FBlocks.front()->skip(n);
    FSize -= n;
  }
}

void ByteBufferList::truncate(std::uint64_t n) {
  if (n >= FSize) return;
  std::uint64_t offset = n;
  const std::size_t i = findBlock(offset);
  FSize -= FBlocks[i]->size() - offset;
  FBlocks[i]->truncate(offset);
  while (FBlocks.size() > i + 1) {
    FSize -= FBlocks.back()->size();
    FBlocks.pop_back();
  }
}

}  // namespace Utils
