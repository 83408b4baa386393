#include "TestKit/ExfatImage.h"

#include "TestKit/ByteWriters.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <gtest/gtest.h>

namespace TestKit {

namespace {

constexpr std::size_t kEntry = 32;

std::uint32_t putLe32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}
using TestKit::storeLE16;
using TestKit::storeLE32;
using TestKit::storeLE64;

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
  FHeapOffset = std::uint64_t{putLe32(boot, 88)} * FSectorSize;
  FClusterCount = putLe32(boot, 92);
  FRootCluster = putLe32(boot, 96);
  FFatOffset = std::uint64_t{putLe32(boot, 80)} * FSectorSize;
  const std::vector<std::uint8_t> root = read(clusterOffset(FRootCluster), FClusterSize);
  for (std::size_t i = 0; i + kEntry <= root.size() && root[i] != 0; i += kEntry)
    if (root[i] == 0x81) FBitmapCluster = putLe32(root, i + 20);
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
  if (!used) FFirstMaybeFree = std::min(FFirstMaybeFree, cluster);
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
  storeLE16(file + 4, 0x20);  // archive
  storeLE32(file + 8, timestamp);
  storeLE32(file + 12, timestamp);
  storeLE32(file + 16, timestamp);
  stream[0] = 0xC0;
  stream[1] = needed > 0 ? 0x03 : 0x01;  // allocation possible, no FAT chain
  stream[3] = static_cast<std::uint8_t>(name.size());
  std::uint16_t hash = 0;
  for (char c : name) {
    const auto up = static_cast<std::uint16_t>(std::toupper(static_cast<unsigned char>(c)));
    hash = rotateAdd(hash, static_cast<std::uint8_t>(up));
    hash = rotateAdd(hash, static_cast<std::uint8_t>(up >> 8));
  }
  storeLE16(stream + 4, hash);
  storeLE64(stream + 8, data.size());
  storeLE32(stream + 20, first);
  storeLE64(stream + 24, data.size());
  nameEntry[0] = 0xC1;
  for (std::size_t i = 0; i < name.size(); ++i) storeLE16(nameEntry + 2 + 2 * i, static_cast<unsigned char>(name[i]));
  std::uint16_t checksum = 0;
  for (std::size_t i = 0; i < set.size(); ++i)
    if (i != 2 && i != 3) checksum = rotateAdd(checksum, set[i]);
  storeLE16(file + 2, checksum);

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
    const std::uint32_t first = putLe32(root, i + kEntry + 20);
    const std::uint64_t length = putLe32(root, i + kEntry + 24) | std::uint64_t{putLe32(root, i + kEntry + 28)} << 32;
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

namespace TestKit {

namespace {

std::u16string utf16Of(const std::string& utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp = b;
    std::size_t n = 1;
    if (b >= 0xF0) cp = b & 0x07, n = 4;
    else if (b >= 0xE0) cp = b & 0x0F, n = 3;
    else if (b >= 0xC0) cp = b & 0x1F, n = 2;
    for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint32_t> ExfatImage::directoryClusters(std::uint32_t directory) const {
  const auto it = FDirectories.find(directory);
  if (it != FDirectories.end()) return it->second;
  return {directory};
}

void ExfatImage::setFatEntry(std::uint32_t cluster, std::uint32_t value) {
  std::vector<std::uint8_t> bytes(4);
  storeLE32(bytes.data(), value);
  write(FFatOffset + std::uint64_t{cluster} * 4, bytes);
}

std::vector<std::uint32_t> ExfatImage::allocate(std::uint32_t count, bool fragmented, bool firstFree) {
  std::vector<std::uint32_t> clusters;
  if (count == 0) return clusters;
  if (firstFree) {
    for (std::uint32_t c = FFirstMaybeFree; c < FClusterCount + 2 && clusters.size() < count; ++c)
      if (!bitmapBit(c)) clusters.push_back(c);
  } else if (fragmented) {
    // Every other free cluster: a chain the FAT must tell.
    bool skip = false;
    for (std::uint32_t c = FFirstMaybeFree; c < FClusterCount + 2 && clusters.size() < count; ++c) {
      if (bitmapBit(c)) continue;
      if (!skip) clusters.push_back(c);
      skip = !skip;
    }
  } else {
    std::uint32_t run = 0;
    std::uint32_t first = 0;
    for (std::uint32_t c = FFirstMaybeFree; c < FClusterCount + 2 && run < count; ++c) {
      if (bitmapBit(c)) {
        if (c == FFirstMaybeFree) ++FFirstMaybeFree;
        run = 0;
        continue;
      }
      if (run++ == 0) first = c;
    }
    if (run == count)
      for (std::uint32_t c = first; c < first + count; ++c) clusters.push_back(c);
  }
  if (clusters.size() != count) clusters.clear();
  for (std::uint32_t c : clusters) setBitmapBit(c, true);
  FLastClusters = clusters;
  return clusters;
}

std::vector<std::uint8_t> ExfatImage::entrySet(const Entry& entry, std::uint16_t attributes, std::uint32_t first,
                                               std::uint64_t length) {
  const std::u16string name = utf16Of(entry.Name);
  const std::size_t nameEntries = (name.size() + 14) / 15;
  std::vector<std::uint8_t> set((2 + nameEntries) * kEntry, 0);
  std::uint8_t* file = set.data();
  std::uint8_t* stream = file + kEntry;
  file[0] = 0x85;
  file[1] = static_cast<std::uint8_t>(1 + nameEntries);
  storeLE16(file + 4, attributes);
  storeLE32(file + 8, entry.Timestamp);
  storeLE32(file + 12, entry.Timestamp);
  storeLE32(file + 16, entry.Timestamp);
  file[20] = entry.TenMilliseconds;
  file[21] = entry.TenMilliseconds;
  file[22] = entry.UtcOffset;
  file[23] = entry.UtcOffset;
  file[24] = entry.UtcOffset;
  stream[0] = 0xC0;
  stream[1] = static_cast<std::uint8_t>(length > 0 ? (entry.Chained ? 0x01 : 0x03) : 0x01);
  stream[3] = static_cast<std::uint8_t>(name.size());
  std::uint16_t hash = 0;
  for (char16_t unit : name) {
    const auto up = static_cast<std::uint16_t>(unit < 0x80 ? std::toupper(static_cast<int>(unit)) : unit);
    hash = rotateAdd(hash, static_cast<std::uint8_t>(up));
    hash = rotateAdd(hash, static_cast<std::uint8_t>(up >> 8));
  }
  storeLE16(stream + 4, hash);
  storeLE64(stream + 8, length);
  storeLE32(stream + 20, first);
  storeLE64(stream + 24, length);
  for (std::size_t k = 0; k < nameEntries; ++k) {
    std::uint8_t* n = set.data() + (2 + k) * kEntry;
    n[0] = 0xC1;
    for (std::size_t u = 0; u < 15 && k * 15 + u < name.size(); ++u) storeLE16(n + 2 + 2 * u, name[k * 15 + u]);
  }
  std::uint16_t checksum = 0;
  for (std::size_t i = 0; i < set.size(); ++i)
    if (i != 2 && i != 3) checksum = rotateAdd(checksum, set[i]);
  storeLE16(file + 2, checksum);
  return set;
}

bool ExfatImage::writeEntrySet(std::uint32_t directory, const std::vector<std::uint8_t>& set) {
  const std::size_t slots = set.size() / kEntry;
  // Free slots after the last used one, across the directory's clusters.
  std::vector<std::uint64_t> free;
  for (std::uint32_t cluster : directoryClusters(directory)) {
    const std::vector<std::uint8_t> bytes = read(clusterOffset(cluster), FClusterSize);
    for (std::size_t i = 0; i + kEntry <= bytes.size(); i += kEntry) {
      if (bytes[i] != 0) free.clear();
      else free.push_back(clusterOffset(cluster) + i);
    }
  }
  if (free.size() < slots) return false;
  for (std::size_t k = 0; k < slots; ++k)
    write(free[k], std::vector<std::uint8_t>(set.begin() + static_cast<std::ptrdiff_t>(k * kEntry),
                                             set.begin() + static_cast<std::ptrdiff_t>((k + 1) * kEntry)));
  return true;
}

std::uint32_t ExfatImage::addFile(std::uint32_t directory, const Entry& entry, const std::vector<std::uint8_t>& data) {
  if (!FOk) return 0;
  const auto count = static_cast<std::uint32_t>((data.size() + FClusterSize - 1) / FClusterSize);
  const std::vector<std::uint32_t> clusters =
      allocate(count, entry.Chained && entry.Fragmented, entry.Chained && entry.FirstFree);
  if (clusters.size() != count) {
    ADD_FAILURE() << "no room for " << entry.Name;
    return 0;
  }
  for (std::size_t k = 0; k < clusters.size(); ++k) {
    std::vector<std::uint8_t> piece(FClusterSize, 0);
    const std::size_t from = k * FClusterSize;
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(from),
              data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), from + FClusterSize)), piece.begin());
    write(clusterOffset(clusters[k]), piece);
    if (entry.Chained) setFatEntry(clusters[k], k + 1 < clusters.size() ? clusters[k + 1] : 0xFFFFFFFF);
  }
  const std::uint32_t first = clusters.empty() ? 0 : clusters.front();
  if (!writeEntrySet(directory, entrySet(entry, 0x20, first, data.size()))) {
    ADD_FAILURE() << "no free entries for " << entry.Name;
    return 0;
  }
  return first;
}

bool ExfatImage::addFilesByTurns(std::uint32_t directory, const Entry& first, const std::vector<std::uint8_t>& firstData,
                                 const Entry& second, const std::vector<std::uint8_t>& secondData) {
  if (!FOk) return false;
  const auto countOf = [this](const std::vector<std::uint8_t>& data) {
    return static_cast<std::uint32_t>((data.size() + FClusterSize - 1) / FClusterSize);
  };
  const std::uint32_t counts[2] = {countOf(firstData), countOf(secondData)};
  const std::vector<std::uint32_t> taken = allocate(counts[0] + counts[1], false, true);
  if (taken.size() != counts[0] + counts[1]) {
    ADD_FAILURE() << "no room for " << first.Name << " and " << second.Name;
    return false;
  }
  std::vector<std::uint32_t> clusters[2];
  for (std::size_t k = 0, turn = 0; k < taken.size(); ++k, turn ^= 1) {
    if (clusters[turn].size() == counts[turn]) turn ^= 1;
    clusters[turn].push_back(taken[k]);
  }
  const std::vector<std::uint8_t>* data[2] = {&firstData, &secondData};
  const Entry* entries[2] = {&first, &second};
  for (int f = 0; f < 2; ++f) {
    for (std::size_t k = 0; k < clusters[f].size(); ++k) {
      std::vector<std::uint8_t> piece(FClusterSize, 0);
      const std::size_t from = k * FClusterSize;
      std::copy(data[f]->begin() + static_cast<std::ptrdiff_t>(from),
                data[f]->begin() + static_cast<std::ptrdiff_t>(std::min(data[f]->size(), from + FClusterSize)),
                piece.begin());
      write(clusterOffset(clusters[f][k]), piece);
      setFatEntry(clusters[f][k], k + 1 < clusters[f].size() ? clusters[f][k + 1] : 0xFFFFFFFF);
    }
    Entry chained = *entries[f];
    chained.Chained = true;
    const std::uint32_t head = clusters[f].empty() ? 0 : clusters[f].front();
    if (!writeEntrySet(directory, entrySet(chained, 0x20, head, data[f]->size()))) {
      ADD_FAILURE() << "no free entries for " << chained.Name;
      return false;
    }
  }
  FLastClusters = clusters[0];
  FSecondClusters = clusters[1];
  return true;
}

std::uint32_t ExfatImage::makeDirectory(std::uint32_t directory, const Entry& entry, std::uint32_t clusters) {
  if (!FOk || clusters == 0) return 0;
  const std::vector<std::uint32_t> taken = allocate(clusters, entry.Chained && entry.Fragmented);
  if (taken.size() != clusters) {
    ADD_FAILURE() << "no room for folder " << entry.Name;
    return 0;
  }
  for (std::size_t k = 0; k < taken.size(); ++k) {
    write(clusterOffset(taken[k]), std::vector<std::uint8_t>(FClusterSize, 0));
    if (entry.Chained) setFatEntry(taken[k], k + 1 < taken.size() ? taken[k + 1] : 0xFFFFFFFF);
  }
  if (!writeEntrySet(directory, entrySet(entry, 0x10, taken.front(), std::uint64_t{clusters} * FClusterSize))) {
    ADD_FAILURE() << "no free entries for folder " << entry.Name;
    return 0;
  }
  FDirectories[taken.front()] = taken;
  return taken.front();
}

bool ExfatImage::remove(std::uint32_t directory, const std::string& name) {
  if (!FOk) return false;
  const std::u16string wanted = utf16Of(name);
  for (std::uint32_t cluster : directoryClusters(directory)) {
    std::vector<std::uint8_t> bytes = read(clusterOffset(cluster), FClusterSize);
    for (std::size_t i = 0; i + 2 * kEntry <= bytes.size(); i += kEntry) {
      if (bytes[i] != 0x85 || bytes[i + kEntry] != 0xC0 || bytes[i + kEntry + 3] != wanted.size()) continue;
      const std::size_t secondaries = bytes[i + 1];
      if (i + (secondaries + 1) * kEntry > bytes.size()) continue;
      std::u16string found;
      for (std::size_t k = 2; k <= secondaries; ++k)
        for (std::size_t u = 0; u < 15 && found.size() < wanted.size(); ++u)
          found.push_back(static_cast<char16_t>(bytes[i + k * kEntry + 2 + 2 * u] |
                                                bytes[i + k * kEntry + 3 + 2 * u] << 8));
      if (found != wanted) continue;
      const std::uint32_t first = putLe32(bytes, i + kEntry + 20);
      const std::uint64_t length = putLe32(bytes, i + kEntry + 24) | std::uint64_t{putLe32(bytes, i + kEntry + 28)} << 32;
      const auto count = static_cast<std::uint32_t>((length + FClusterSize - 1) / FClusterSize);
      const bool chained = (bytes[i + kEntry + 1] & 0x02) == 0;
      std::uint32_t c = first;
      for (std::uint32_t k = 0; k < count && c >= 2 && c < FClusterCount + 2; ++k) {
        setBitmapBit(c, false);
        if (!chained) {
          ++c;
          continue;
        }
        const std::vector<std::uint8_t> next = read(FFatOffset + std::uint64_t{c} * 4, 4);
        c = next.size() == 4 ? putLe32(next, 0) : 0;
      }
      for (std::size_t k = 0; k <= secondaries; ++k) bytes[i + k * kEntry] &= 0x7F;
      write(clusterOffset(cluster) + i,
            std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(i + (secondaries + 1) * kEntry)));
      return true;
    }
  }
  return false;
}

}  // namespace TestKit
