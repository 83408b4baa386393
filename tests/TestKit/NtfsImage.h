#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestKit {

// An NTFS volume image that mkntfs (package ntfs-3g) made in a file:
// `kibibytes` long, 4 KiB clusters, labelled `label`, of `sectorSize`-byte
// sectors (4096: records of 4 KiB, as on 4Kn disks). False when mkntfs
// failed or is missing.
bool makeNtfsImage(const std::string& path, std::uint64_t kibibytes, const std::string& label,
                   std::uint32_t sectorSize = 512);

// The image mounted through ntfs-3g's FUSE driver while this object lives,
// so that files are written, fragmented, compressed and deleted the way
// the driver does it. ok() is false where FUSE cannot mount here (no
// /dev/fuse, not root): tests then skip. Unmounted (and the data flushed
// into the image) by unmount() or the destructor.
class NtfsMount {
 public:
  // `options`: ntfs-3g's -o list ("compression"), or empty.
  NtfsMount(const std::string& image, const std::string& mountPoint, const std::string& options = "");
  ~NtfsMount();
  NtfsMount(const NtfsMount&) = delete;
  NtfsMount& operator=(const NtfsMount&) = delete;

  bool ok() const { return FMounted; }
  std::string path(const std::string& name) const { return FMountPoint + "/" + name; }
  bool unmount();

  // Writes or appends bytes to a file on the mount.
  bool write(const std::string& name, const std::vector<std::uint8_t>& bytes, bool append = false) const;
  bool makeDirectory(const std::string& name) const;
  bool remove(const std::string& name) const;
  // Sets the modification time (seconds since 1970).
  bool setModifyTime(const std::string& name, std::uint64_t unixTime) const;
  // Sets the NTFS file attributes through ntfs-3g's "system.ntfs_attrib"
  // (0x800: compressed, for a folder: what is written into it).
  bool setAttributes(const std::string& name, std::uint32_t attributes) const;

 private:
  std::string FMountPoint;
  bool FMounted = false;
};

}  // namespace TestKit
