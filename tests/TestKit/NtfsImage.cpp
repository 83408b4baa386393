#include "TestKit/NtfsImage.h"

#include "TestKit/RunTool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace TestKit {

bool makeNtfsImage(const std::string& path, std::uint64_t kibibytes, const std::string& label,
                   std::uint32_t sectorSize) {
  {
    std::ofstream create(path, std::ios::binary | std::ios::trunc);
  }
  if (runTool({"truncate", "-s", std::to_string(kibibytes) + "K", path}) != 0) return false;
  return runTool({"mkntfs", "-F", "-q", "-Q", "-s", std::to_string(sectorSize), "-c", "4096", "-L", label, path}) == 0;
}

NtfsMount::NtfsMount(const std::string& image, const std::string& mountPoint, const std::string& options)
    : FMountPoint(mountPoint) {
  if (::access("/dev/fuse", R_OK | W_OK) != 0 || ::geteuid() != 0) return;
  ::mkdir(mountPoint.c_str(), 0700);
  std::vector<std::string> argv{"ntfs-3g"};
  if (!options.empty()) argv.insert(argv.end(), {"-o", options});
  argv.insert(argv.end(), {image, mountPoint});
  FMounted = runTool(argv) == 0;
}

NtfsMount::~NtfsMount() { (void)unmount(); }

bool NtfsMount::unmount() {
  if (!FMounted) return true;
  ::sync();
  FMounted = runTool({"umount", FMountPoint}) != 0;
  return !FMounted;
}

bool NtfsMount::write(const std::string& name, const std::vector<std::uint8_t>& bytes, bool append) const {
  std::ofstream out(path(name), std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

bool NtfsMount::makeDirectory(const std::string& name) const { return ::mkdir(path(name).c_str(), 0755) == 0; }

bool NtfsMount::remove(const std::string& name) const { return ::unlink(path(name).c_str()) == 0; }

bool NtfsMount::setModifyTime(const std::string& name, std::uint64_t unixTime) const {
  timespec times[2];
  times[0].tv_sec = static_cast<time_t>(unixTime);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return ::utimensat(AT_FDCWD, path(name).c_str(), times, 0) == 0;
}

bool NtfsMount::setAttributes(const std::string& name, std::uint32_t attributes) const {
  return ::setxattr(path(name).c_str(), "system.ntfs_attrib", &attributes, sizeof(attributes), 0) == 0;
}

}  // namespace TestKit
