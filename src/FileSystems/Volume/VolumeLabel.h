#pragma once

#include "FileSystems/FileSystemInfo.h"

#include <string>

namespace Utils {
class DataView;
}

namespace FileSystems {

// The label a FAT12/16/32 or exFAT volume carries, as UTF-8 without the
// padding: the label entry of its root directory (what systems show), else
// on FAT the boot sector's label field unless it reads "NO NAME". Empty when
// neither names one, for another file system, and where nothing can be read.
// Reads at most 64 KiB of the root directory, through `view` (the device:
// the record's sectors count from its start); never throws.
std::string volumeLabel(Utils::DataView& view, const FileSystemInfo& info);

}  // namespace FileSystems
