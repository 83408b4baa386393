#include "DiscRec/FileStreamOSX.h"

#include "Foundation/File.h"
#include "Foundation/Log.h"

namespace DiscRec {

FileStream::FileStream(const std::string& path)
    : FFile(std::make_unique<Files::File>(path)), FFileName(path) {}

FileStream::~FileStream() = default;

void FileStream::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FFileName", FFileName);
  Log::logField(logger, "FFileSize", FFileSize);
}

bool FileStream::measure(std::uint64_t& size) {
  if (FFileSize != 0) {
    size = FFileSize;
    return true;
  }
  // After the release message there is no file object; measure through a fresh one.
  if (!FFile) FFile = std::make_unique<Files::File>(FFileName);
  std::int64_t measured = -1;
  if (FFile->isOpen()) {
    measured = FFile->size();
  } else if (FFile->open(false)) {
    measured = FFile->size();
    if (!FFile->close()) LOG_DEBUG << "Closing " << FFileName << " after measuring it failed";
  }
  if (measured < 0) {
    size = 0;
    return false;
  }
  FFileSize = static_cast<std::uint64_t>(measured);
  size = FFileSize;
  return true;
}

std::uint64_t FileStream::size() {
  std::uint64_t result = 0;
  // 0 for a file that cannot be measured, as size() promises; a caller that
  // must tell the two apart asks measure.
  (void)measure(result);
  return result;
}

std::int32_t FileStream::callback(void* context, const FileRef& file, std::uint32_t message, void* parameters) {
  if (!context) return statusUnsupported;
  return static_cast<FileStream*>(context)->fileProc(file, message, parameters);
}

std::int32_t FileStream::fileProc(const FileRef&, std::uint32_t message, void* parameters) {
  switch (message) {
    case FileMessages::release:
      LOG_DEBUG << FFileName << " Release";
      FFile.reset();
      return statusOK;
    case FileMessages::forkSize: {
      LOG_DEBUG << FFileName << " ForkSize";
      if (!parameters) return statusUnsupported;
      auto& info = *static_cast<ForkSizeInfo*>(parameters);
      info.size = 0;
      if (info.fork != 0) return statusOK;
      // A file that cannot be measured must not be burned as an empty one.
      if (!measure(info.size)) return statusNotFound;
      return statusOK;
    }
    case FileMessages::postBurn:
      LOG_DEBUG << FFileName << " PostBurn";
      return statusOK;
    case FileMessages::preBurn:
      LOG_DEBUG << FFileName << " PreBurn";
      return statusOK;
    case FileMessages::produceData:
      if (!parameters) return statusUnsupported;
      return produce(*static_cast<ProductionInfo*>(parameters));
    case FileMessages::verification:
      LOG_DEBUG << FFileName << " VerificationStarting";
      return statusOK;
    default:
      LOG_DEBUG << FFileName << " Unsupported: " << message;
      return statusUnsupported;
  }
}

std::int32_t FileStream::produce(ProductionInfo& info) {
  if (info.fork != 0) {
    info.actualCount = 0;
    return statusOK;
  }
  if (!FFile) FFile = std::make_unique<Files::File>(FFileName);
  if (!FFile->isOpen() && !FFile->open(false)) return statusNotFound;
  if (FFileSize == 0) {
    std::int64_t measured = FFile->size();
    if (measured > 0) FFileSize = static_cast<std::uint64_t>(measured);
  }
  info.actualCount = 0;
  if (info.requestedCount == 0) return statusOK;
  if (!info.buffer) return statusIOError;
  // Past the measured end there is nothing to give; anything short of what
  // the measured size promises means the file failed or shrank.
  std::uint64_t expected = 0;
  if (info.requestedAddress < FFileSize)
    expected = std::min<std::uint64_t>(info.requestedCount, FFileSize - info.requestedAddress);
  if (!FFile->seekTo(info.requestedAddress)) return expected == 0 ? statusOK : statusIOError;
  std::uint32_t got = FFile->read(info.buffer, info.requestedCount);
  info.actualCount = got;
  if (got < expected) return statusIOError;
  return statusOK;
}

}  // namespace DiscRec
