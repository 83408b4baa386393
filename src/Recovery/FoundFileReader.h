#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/FileWriter.h"
#include "FileInfo/FileInformation.h"

namespace VXApp {

// What the found files read in place may hold in memory at once, waiting
// for their information to be read on the information threads.
class HeldBytesBudget {
 public:
  explicit HeldBytesBudget(std::uint64_t limit) : FLimit(limit) {}
  // Takes `bytes` from the budget; false, taking nothing, when they do not fit.
  [[nodiscard]] bool take(std::uint64_t bytes);
  void giveBack(std::uint64_t bytes) { FHeld -= bytes; }
  std::uint64_t held() const { return FHeld; }

 private:
  const std::uint64_t FLimit;
  std::atomic<std::uint64_t> FHeld{0};
};

// A found file's bytes copied out of the scan's cache, as a stream its
// information is read from; `taken` bytes go back to the budget with it.
std::unique_ptr<Utils::RandomAccessStream> holdFileBytes(std::vector<std::uint8_t> bytes,
                                                         std::shared_ptr<HeldBytesBudget> budget,
                                                         std::uint64_t taken);

// The Exif thumbnail of a picture whose information was read from `bytes`
// (found in its first 64 KiB), when `budget` still has room for it; null
// for anything else. The thumbnail strip then needs no read of the device.
std::shared_ptr<const std::vector<std::uint8_t>> keptThumbnailOf(Utils::RandomAccessStream& bytes,
                                                                 const FileInf::FileInformation& info,
                                                                 HeldBytesBudget& budget);

// The engine's "writer" of a found file kept as its runs on the device:
// nothing is written; the engine's writer thread lends it the file's bytes
// through the scan's read cache once the scan has read them, so the device
// is read once for the file. It keeps a copy of them while the budget
// allows, for an information thread to read the type from (several such
// threads keep up with a disk of many small files, where the one writer
// thread would hold up the scan); else it reads the type information and
// the fingerprint of the first bytes there and then. Runs on the writer
// thread; the results are taken on the scan thread with the completed event.
class FoundFileReader : public VX::FileWriter {
 public:
  // `thumbnails`: the budget of kept Exif thumbnails, null when the file
  // has one already (the content pass kept it).
  FoundFileReader(std::string key, std::shared_ptr<HeldBytesBudget> budget,
                  std::shared_ptr<HeldBytesBudget> thumbnails = nullptr)
      : FKey(std::move(key)), FBudget(std::move(budget)), FThumbnails(std::move(thumbnails)) {}

  bool write(const void*, std::uint32_t) override { return false; }
  void abort() override {}
  void finish() override { FFinished = true; }
  bool readsInPlace() const override { return true; }
  [[nodiscard]] bool readInPlace(Utils::RandomAccessStream& bytes) override;

  // The item's key ("runs:N").
  const std::string& key() const { return FKey; }
  // Read and finished: what follows is the file's.
  bool finished() const { return FFinished; }
  // The copy of the file's bytes, its information still to be read (null
  // when it was read in place); its memory goes back to the budget with it.
  std::unique_ptr<Utils::RandomAccessStream> takeBytes() { return std::move(FBytes); }
  // The information read in place (null when the bytes were kept instead).
  std::unique_ptr<FileInf::FileInformation> takeFileInfo() { return std::move(FFileInfo); }
  std::uint64_t fingerprint() const { return FFingerprint; }
  // The Exif thumbnail found in place (null when none, or the bytes kept).
  std::shared_ptr<const std::vector<std::uint8_t>> keptThumbnail() const { return FThumbnail; }
  const std::shared_ptr<HeldBytesBudget>& thumbnailBudget() const { return FThumbnails; }

 private:
  const std::string FKey;
  const std::shared_ptr<HeldBytesBudget> FBudget;
  const std::shared_ptr<HeldBytesBudget> FThumbnails;
  std::shared_ptr<const std::vector<std::uint8_t>> FThumbnail;
  std::unique_ptr<Utils::RandomAccessStream> FBytes;
  std::unique_ptr<FileInf::FileInformation> FFileInfo;
  std::uint64_t FFingerprint = 0;
  bool FFinished = false;
};

}  // namespace VXApp
