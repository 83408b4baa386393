#include "linux/MountInfo.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <limits.h>
#include <map>
#include <utility>

#include "Foundation/Log.h"

namespace Platform {

namespace {

// Fields are separated by exactly one blank (blanks inside are escaped), so an
// empty field (an empty source) keeps its place.
std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t end = std::min(line.find(' ', pos), line.size());
    fields.push_back(line.substr(pos, end - pos));
    if (end == line.size()) return fields;
    pos = end + 1;
  }
}

template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool parseDevice(std::string_view text, unsigned& major, unsigned& minor) {
  const std::size_t colon = text.find(':');
  return colon != std::string_view::npos && parseNumber(text.substr(0, colon), major) &&
         parseNumber(text.substr(colon + 1), minor);
}

bool hasOption(std::string_view options, std::string_view name) {
  std::size_t pos = 0;
  while (pos <= options.size()) {
    const std::size_t end = std::min(options.find(',', pos), options.size());
    if (options.substr(pos, end - pos) == name) return true;
    pos = end + 1;
  }
  return false;
}

// A line: id parent major:minor root mountpoint options [optional...] - type source superoptions
bool parseLine(std::string_view line, MountInfoEntry& entry) {
  const auto fields = splitFields(line);
  // The optional fields ("shared:1", "master:2") end at a lone "-".
  std::size_t separator = 6;
  while (separator < fields.size() && fields[separator] != "-") ++separator;
  if (separator + 2 >= fields.size()) return false;
  if (!parseNumber(fields[0], entry.mountId) || !parseNumber(fields[1], entry.parentId) ||
      !parseDevice(fields[2], entry.major, entry.minor))
    return false;
  entry.root = decodeMountInfoText(fields[3]);
  entry.mountPoint = decodeMountInfoText(fields[4]);
  entry.mountOptions = std::string(fields[5]);
  entry.fsType = decodeMountInfoText(fields[separator + 1]);
  entry.source = decodeMountInfoText(fields[separator + 2]);
  entry.superOptions = separator + 3 < fields.size() ? std::string(fields[separator + 3]) : std::string();
  entry.deviceName = entry.source;
  entry.readOnly = hasOption(entry.mountOptions, "ro");
  return true;
}

bool readWholeFile(const std::string& path, std::string& text, int& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return false;
  }
  text.clear();
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno;
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return true;
}

// The kernel name of a block device from "<root>/<major>:<minor>/uevent"
// (DEVNAME=...), else from the name the entry links to; empty when unknown.
std::string kernelName(const std::string& sysDevBlockRoot, unsigned major, unsigned minor) {
  const std::string entry = sysDevBlockRoot + "/" + std::to_string(major) + ":" + std::to_string(minor);
  std::string name;
  std::string uevent;
  int error = 0;
  if (readWholeFile(entry + "/uevent", uevent, error)) {
    std::size_t pos = 0;
    while (pos < uevent.size()) {
      const std::size_t end = std::min(uevent.find('\n', pos), uevent.size());
      const std::string_view line(uevent.data() + pos, end - pos);
      if (line.starts_with("DEVNAME=")) name = line.substr(8);
      pos = end + 1;
    }
  }
  if (name.empty()) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(entry.c_str(), target, sizeof target - 1);
    if (length > 0) {
      const std::string_view link(target, static_cast<std::size_t>(length));
      const std::size_t slash = link.rfind('/');
      name = link.substr(slash == std::string_view::npos ? 0 : slash + 1);
    }
  }
  // A name is a plain relative path below /dev.
  if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) return {};
  return name;
}

void querySizes(MountInfoEntry& entry) {
  struct statvfs status {};
  if (::statvfs(entry.mountPoint.c_str(), &status) != 0) return;
  entry.hasSizes = true;
  entry.blockSize = static_cast<std::uint32_t>(status.f_frsize);
  entry.totalBytes = static_cast<std::uint64_t>(status.f_blocks) * status.f_frsize;
  entry.availableBytes = static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
}

}  // namespace

std::string decodeMountInfoText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // At most \377: one byte.
    if (text[i] == '\\' && text.size() - i > 3 && text[i + 1] >= '0' && text[i + 1] <= '3' && isOctal(text[i + 2]) &&
        isOctal(text[i + 3])) {
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<MountInfoEntry> parseMountInfo(std::string_view text) {
  std::vector<MountInfoEntry> entries;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    MountInfoEntry entry;
    const std::string_view line = text.substr(pos, end - pos);
    if (parseLine(line, entry)) {
      entries.push_back(std::move(entry));
    } else if (!line.empty()) {
      LOGG_WARNING << "Skipped a mountinfo line of unknown shape: " << std::string(line);
    }
    pos = end + 1;
  }
  return entries;
}

bool isRemoteOrUserSpaceFileSystem(const std::string& fsType) {
  static const char* const remote[] = {"nfs",   "nfs4", "cifs",      "smb3",   "smbfs", "ncpfs", "afs",
                                       "coda",  "ceph", "9p",        "lustre", "davfs", "glusterfs", "autofs"};
  if (fsType == "fuse" || fsType == "fuseblk" || fsType.starts_with("fuse.")) return true;
  for (const char* name : remote)
    if (fsType == name) return true;
  return false;
}

int readMountInfo(std::vector<MountInfoEntry>& entries, const MountInfoSource& source) {
  std::string text;
  int error = 0;
  if (!readWholeFile(source.mountInfoPath, text, error)) return error;
  std::vector<MountInfoEntry> parsed = parseMountInfo(text);
  std::map<std::pair<unsigned, unsigned>, std::string> names;
  for (MountInfoEntry& entry : parsed) {
    // Major 0 is the kernel's anonymous devices (tmpfs, proc, overlay, btrfs
    // subvolumes): there is no block device to name.
    if (!source.sysDevBlockRoot.empty() && entry.major != 0) {
      const auto key = std::make_pair(entry.major, entry.minor);
      auto found = names.find(key);
      if (found == names.end()) found = names.emplace(key, kernelName(source.sysDevBlockRoot, entry.major, entry.minor)).first;
      if (!found->second.empty()) entry.deviceName = "/dev/" + found->second;
    }
    if (source.querySizes && !isRemoteOrUserSpaceFileSystem(entry.fsType)) querySizes(entry);
  }
  entries = std::move(parsed);
  return 0;
}

}  // namespace Platform
