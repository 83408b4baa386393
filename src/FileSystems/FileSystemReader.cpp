#include "FileSystems/FileSystemReader.h"

#include "FileSystems/Volume/VolumeImpl.h"

namespace FileSystems {

FileSystemReader::FileSystemReader(const FileSystemInfo& info)
    : FInfo(info), FVolume(std::make_unique<VolumeImpl>(info)) {}

FileSystemReader::~FileSystemReader() = default;

Volume* FileSystemReader::volume() const { return FVolume->publicObject(); }

}  // namespace FileSystems
