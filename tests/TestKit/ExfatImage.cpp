#include "TestKit/ExfatImage.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace TestKit {

namespace {

constexpr std::size_t kEntry = 32;

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}
void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, static_cast<std::uint16_t>(v));
  put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}
void put64(std::uint8_t* p, std::uint64_t v) {
  put32(p, static_cast<std::uint32_t>(v));
  put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
std::uint16_t rotateAdd(std::uint16_t sum, std::uint8_t byte) {
  return static_cast<std::uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + byte);
}

}  // namespace

ExfatImage::ExfatImage(const std::string& path) : FFile(path, std::ios::in | std::ios::out | std::ios::binary) {
  if (!FFile) return;
  const std::vector<std::uint8_t> boot = read(0, 512);
  if (boot.size() != 512 || std::memcmp(boot.data() + 3, "EXFAT   ", 8) != 0) return;
  FSectorSize = 1u << boot[108];
  FClusterSize = FSectorSize << boot[109];
  FHeapOffset = std::uint64_t{le32(boot, 88)} * FSectorSize;
  FClusterCount = le32(boot, 92);
  FRootCluster = le32(boot, 96);
  const std::vector<std::uint8_t> root = read(clusterOffset(FRootCluster), FClusterSize);
  for (std::size_t i = 0; i + kEntry <= root.size() && root[i] != 0; i += kEntry)
    if (root[i] == 0x81) FBitmapCluster = le32(root, i + 20);
  FOk = FBitmapCluster >= 2;
}

std::uint64_t ExfatImage::clusterOffset(std::uint32_t cluster) const {
  return FHeapOffset + std::uint64_t{cluster - 2} * FClusterSize;
}

std::vector<std::uint8_t> ExfatImage::read(std::uint64_t offset, std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  FFile.clear();
  FFile.seekg(static_cast<std::streamoff>(offset));
  FFile.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
  bytes.resize(static_cast<std::size_t>(FFile.gcount()));
  return bytes;
}

void ExfatImage::write(std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
  FFile.clear();
  FFile.seekp(static_cast<std::streamoff>(offset));
  FFile.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  FFile.flush();
}

bool ExfatImage::bitmapBit(std::uint32_t cluster) {
  const std::uint32_t bit = cluster - 2;
  return (read(clusterOffset(FBitmapCluster) + bit / 8, 1).at(0) >> (bit % 8)) & 1;
}

void ExfatImage::setBitmapBit(std::uint32_t cluster, bool used) {
  const std::uint32_t bit = cluster - 2;
  const std::uint64_t at = clusterOffset(FBitmapCluster) + bit / 8;
  std::vector<std::uint8_t> byte = read(at, 1);
  byte.at(0) = static_cast<std::uint8_t>(used ? byte[0] | 1u << (bit % 8) : byte[0] & ~(1u << (bit % 8)));
  write(at, byte);
}

std::int64_t ExfatImage::addFile(const std::string& name, const std::vector<std::uint8_t>& data) {
  if (!FOk || name.empty() || name.size() > 15) return -1;
  for (unsigned char c : name)
    if (c < 0x20 || c > 0x7E) return -1;

  // The first run of free clusters that holds the data.
  const std::uint32_t needed = static_cast<std::uint32_t>((data.size() + FClusterSize - 1) / FClusterSize);
  std::uint32_t first = 0;
  if (needed > 0) {
    std::uint32_t run = 0;
    for (std::uint32_t c = 2; c < FClusterCount + 2 && run < needed; ++c) {
      if (bitmapBit(c)) {
        run = 0;
        continue;
      }
      if (run++ == 0) first = c;
    }
    if (run < needed) return -1;
  }

  // Three free entries at the end of the root directory's first cluster.
  const std::uint64_t rootOffset = clusterOffset(FRootCluster);
  const std::vector<std::uint8_t> root = read(rootOffset, FClusterSize);
  std::size_t slot = 0;
  while (slot + kEntry <= root.size() && root[slot] != 0) slot += kEntry;
  if (slot + 3 * kEntry > root.size()) return -1;

  std::vector<std::uint8_t> set(3 * kEntry, 0);
  std::uint8_t* file = set.data();
  std::uint8_t* stream = file + kEntry;
  std::uint8_t* nameEntry = stream + kEntry;
  const std::uint32_t timestamp = 44u << 25 | 1u << 21 | 1u << 16;  // 2024-01-01 00:00:00
  file[0] = 0x85;
  file[1] = 2;
  put16(file + 4, 0x20);  // archive
  put32(file + 8, timestamp);
  put32(file + 12, timestamp);
  put32(file + 16, timestamp);
  stream[0] = 0xC0;
  stream[1] = needed > 0 ? 0x03 : 0x01;  // allocation possible, no FAT chain
  stream[3] = static_cast<std::uint8_t>(name.size());
  std::uint16_t hash = 0;
  for (char c : name) {
    const auto up = static_cast<std::uint16_t>(std::toupper(static_cast<unsigned char>(c)));
    hash = rotateAdd(hash, static_cast<std::uint8_t>(up));
    hash = rotateAdd(hash, static_cast<std::uint8_t>(up >> 8));
  }
  put16(stream + 4, hash);
  put64(stream + 8, data.size());
  put32(stream + 20, first);
  put64(stream + 24, data.size());
  nameEntry[0] = 0xC1;
  for (std::size_t i = 0; i < name.size(); ++i) put16(nameEntry + 2 + 2 * i, static_cast<unsigned char>(name[i]));
  std::uint16_t checksum = 0;
  for (std::size_t i = 0; i < set.size(); ++i)
    if (i != 2 && i != 3) checksum = rotateAdd(checksum, set[i]);
  put16(file + 2, checksum);

  if (needed > 0) {
    std::vector<std::uint8_t> padded(data);
    padded.resize(std::size_t{needed} * FClusterSize, 0);
    write(clusterOffset(first), padded);
    for (std::uint32_t c = first; c < first + needed; ++c) setBitmapBit(c, true);
  }
  write(rootOffset + slot, set);
  return needed > 0 ? static_cast<std::int64_t>(clusterOffset(first)) : -1;
}

bool ExfatImage::removeFile(const std::string& name) {
  if (!FOk) return false;
  const std::uint64_t rootOffset = clusterOffset(FRootCluster);
  std::vector<std::uint8_t> root = read(rootOffset, FClusterSize);
  for (std::size_t i = 0; i + 3 * kEntry <= root.size() && root[i] != 0; i += kEntry) {
    if (root[i] != 0x85 || root[i + kEntry] != 0xC0 || root[i + kEntry + 3] != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < name.size() && same; ++k)
      same = root[i + 2 * kEntry + 2 + 2 * k] == static_cast<unsigned char>(name[k]) &&
             root[i + 2 * kEntry + 3 + 2 * k] == 0;
    if (!same) continue;
    const std::uint32_t first = le32(root, i + kEntry + 20);
    const std::uint64_t length = le32(root, i + kEntry + 24) | std::uint64_t{le32(root, i + kEntry + 28)} << 32;
    const auto clusters = static_cast<std::uint32_t>((length + FClusterSize - 1) / FClusterSize);
    for (std::uint32_t c = first; clusters > 0 && c < first + clusters; ++c) setBitmapBit(c, false);
    for (std::size_t k = 0; k < 3; ++k) root[i + k * kEntry] &= 0x7F;
    write(rootOffset + i, std::vector<std::uint8_t>(root.begin() + static_cast<std::ptrdiff_t>(i),
                                                    root.begin() + static_cast<std::ptrdiff_t>(i + 3 * kEntry)));
    return true;
  }
  return false;
}

}  // namespace TestKit
