#include "linux/VolumeLabels.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string_view>

namespace Platform {

namespace {

constexpr std::size_t kHeadSize = 2048;

std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Printable ASCII kept, anything else "?"; trailing blanks and NULs dropped.
std::optional<std::string> cleanLabel(std::span<const std::uint8_t> field) {
  std::string label;
  for (const std::uint8_t byte : field) label.push_back(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : byte == 0 ? ' ' : '?');
  const std::size_t last = label.find_last_not_of(' ');
  if (last == std::string::npos) return std::nullopt;
  label.resize(last + 1);
  if (label == "NO NAME") return std::nullopt;
  return label;
}

std::optional<std::string> fatLabel(std::span<const std::uint8_t> head) {
  if (head.size() < 512 || head[510] != 0x55 || head[511] != 0xAA) return std::nullopt;
  const std::uint16_t bytesPerSector = le16(head, 11);
  const bool validSectorSize = bytesPerSector >= 512 && bytesPerSector <= 4096 && (bytesPerSector & (bytesPerSector - 1)) == 0;
  if (!validSectorSize || head[13] == 0 || le16(head, 14) == 0 || head[16] == 0) return std::nullopt;
  // FAT32 has no 16-bit FAT size; its extended block starts at 0x40.
  const bool fat32 = le16(head, 22) == 0;
  const std::size_t signature = fat32 ? 0x42 : 0x26;
  if (head[signature] != 0x29) return std::nullopt;
  return cleanLabel(head.subspan(signature + 5, 11));
}

std::optional<std::string> extLabel(std::span<const std::uint8_t> head) {
  constexpr std::size_t superblock = 1024;
  if (head.size() < superblock + 0x88 || le16(head, superblock + 0x38) != 0xEF53) return std::nullopt;
  return cleanLabel(head.subspan(superblock + 0x78, 16));
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// udev writes bytes it does not trust as \xNN.
std::optional<std::string> decodeUdevLabel(std::string_view encoded) {
  std::string bytes;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '\\' && i + 3 < encoded.size() && encoded[i + 1] == 'x' && hexDigit(encoded[i + 2]) >= 0 &&
        hexDigit(encoded[i + 3]) >= 0) {
      bytes.push_back(static_cast<char>(hexDigit(encoded[i + 2]) * 16 + hexDigit(encoded[i + 3])));
      i += 3;
    } else {
      bytes.push_back(encoded[i]);
    }
  }
  // Control bytes never reach a text on screen; UTF-8 stays as it is.
  std::string label;
  for (const char c : bytes) label.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
  const std::size_t last = label.find_last_not_of(' ');
  if (last == std::string::npos) return std::nullopt;
  label.resize(last + 1);
  return label;
}

std::optional<std::string> udevLabel(const std::string& root, unsigned major, unsigned minor) {
  std::ifstream in(root + "/b" + std::to_string(major) + ":" + std::to_string(minor));
  std::string line;
  for (int lines = 0; in && lines < 1000 && std::getline(in, line); ++lines)
    if (line.starts_with("E:ID_FS_LABEL_ENC=")) return decodeUdevLabel(std::string_view(line).substr(18));
  return std::nullopt;
}

std::optional<std::string> nodeLabel(const std::string& root, const std::string& nodeName) {
  if (nodeName.empty() || nodeName.find("..") != std::string::npos) return std::nullopt;
  const int fd = ::open((root + "/" + nodeName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::array<std::uint8_t, kHeadSize> head{};
  std::size_t have = 0;
  while (have < head.size()) {
    const ssize_t got = ::pread(fd, head.data() + have, head.size() - have, static_cast<off_t>(have));
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return labelFromHead(std::span<const std::uint8_t>(head.data(), have));
}

}  // namespace

std::optional<std::string> labelFromHead(std::span<const std::uint8_t> head) {
  if (auto label = fatLabel(head)) return label;
  return extLabel(head);
}

std::optional<std::string> readVolumeLabel(const VolumeLabelSources& sources, unsigned major, unsigned minor,
                                           const std::string& nodeName) {
  if (!sources.udevDataRoot.empty())
    if (auto label = udevLabel(sources.udevDataRoot, major, minor)) return label;
  if (!sources.nodeRoot.empty()) return nodeLabel(sources.nodeRoot, nodeName);
  return std::nullopt;
}

}  // namespace Platform
