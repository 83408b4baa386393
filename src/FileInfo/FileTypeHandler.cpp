#include "FileInfo/FileTypeHandler.h"

#include "Foundation/Log.h"

namespace FileInf {

FileTypeHandler::FileTypeHandler(Utils::DataView& view, std::uint64_t size, FileInformation& info)
    : FInfo(info), FView(view), FSize(size) {}

FileTypeHandler::~FileTypeHandler() = default;

std::uint64_t FileTypeHandler::absoluteOffset(std::uint64_t offset) const { return FView.absoluteOffset(offset); }

void FileTypeHandler::rangeHint(std::uint64_t value) { FView.rangeHint(value); }

std::uint32_t FileTypeHandler::blockSize() const { return FView.blockSize(); }

std::uint64_t FileTypeHandler::blockCount() const { return FView.blockCount(); }

std::uint32_t FileTypeHandler::segmentLength() const { return FView.segmentLength(); }

std::int64_t FileTypeHandler::segmentBegin(std::uint64_t offset) const { return FView.segmentBegin(offset); }

const std::uint8_t* FileTypeHandler::getData(std::uint64_t offset, std::uint32_t length) {
  return FView.getData(offset, length);
}

void FileTypeHandler::log(Log::ObjectLogger& logger) const { Log::logField(logger, "FSize", FSize); }

}  // namespace FileInf
