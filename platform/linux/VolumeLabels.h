#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Platform {

// Where a volume's label is looked for. Either may be empty (not looked at).
struct VolumeLabelSources {
  // udev's database ("/run/udev/data"): the label blkid found, readable by
  // every user, so everyone sees the same names.
  std::string udevDataRoot;
  // The folder of the device nodes ("/dev"): the boot sector, read only
  // where this user may read the node.
  std::string nodeRoot;
};

// The label written in a file system's first sectors: FAT12/16/32 (boot
// sector), ext2/3/4 (superblock). Nothing for another or damaged layout, a
// blank label or FAT's "NO NAME". Bytes outside printable ASCII become "?".
// `head` is the volume's first 2 KiB (less when the volume is smaller).
std::optional<std::string> labelFromHead(std::span<const std::uint8_t> head);

// The label udev recorded for block device major:minor (ID_FS_LABEL_ENC with
// its \xNN escapes decoded), else from the node's own first sectors; nothing
// when neither says. Never throws, never writes.
std::optional<std::string> readVolumeLabel(const VolumeLabelSources& sources, unsigned major, unsigned minor,
                                           const std::string& nodeName);

}  // namespace Platform
