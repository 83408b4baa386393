#include "Recovery/FoundFileReader.h"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "BlockIO/PointerRandomAccessStream.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/Jpeg/ExifThumbnail.h"
#include "Foundation/RandomAccessStream.h"
#include "Recovery/FoundFileStream.h"

namespace VXApp {

namespace {

struct HeldBytesStorage {
  std::vector<std::uint8_t> FCopy;
  // Filled by the read that made it: never zeroed first (zeroing a photo's
  // copy cost as much as the copy).
  std::unique_ptr<std::uint8_t[]> FRead;
  std::size_t FReadSize = 0;

  const std::uint8_t* data() const { return FRead ? FRead.get() : FCopy.data(); }
  std::size_t size() const { return FRead ? FReadSize : FCopy.size(); }
};

// A found file's bytes copied out of the scan's cache; gives its memory back
// to the budget when it goes.
class HeldFileBytes : private HeldBytesStorage, public Utils::PointerRandomAccessStream {
 public:
  HeldFileBytes(std::vector<std::uint8_t> data, std::shared_ptr<HeldBytesBudget> budget, std::uint64_t taken)
      : HeldBytesStorage{std::move(data), nullptr, 0},
        Utils::PointerRandomAccessStream(HeldBytesStorage::data(), HeldBytesStorage::size()),
        FBudget(std::move(budget)),
        FTaken(taken) {}
  HeldFileBytes(std::unique_ptr<std::uint8_t[]> data, std::size_t size, std::shared_ptr<HeldBytesBudget> budget,
                std::uint64_t taken)
      : HeldBytesStorage{{}, std::move(data), size},
        Utils::PointerRandomAccessStream(HeldBytesStorage::data(), HeldBytesStorage::size()),
        FBudget(std::move(budget)),
        FTaken(taken) {}
  ~HeldFileBytes() override { FBudget->giveBack(FTaken); }
  std::span<const std::uint8_t> heldBytes() const { return {FCopy.data(), FCopy.size()}; }
  HeldFileBytes(const HeldFileBytes&) = delete;
  HeldFileBytes& operator=(const HeldFileBytes&) = delete;

 private:
  std::shared_ptr<HeldBytesBudget> FBudget;
  std::uint64_t FTaken;
};

// All of the stream's bytes from its start; false when a read comes back short.
bool readWhole(Utils::RandomAccessStream& stream, std::uint8_t* out, std::size_t size) {
  if (stream.seek(0, Utils::RandomAccessStream::seekBegin) != 0) return false;
  std::size_t done = 0;
  while (done < size) {
    const auto want = static_cast<std::uint32_t>(std::min<std::size_t>(size - done, 1u << 20));
    const std::uint32_t got = stream.read(out + done, want);
    if (got != want) return false;
    done += got;
  }
  return true;
}

}  // namespace

std::unique_ptr<Utils::RandomAccessStream> holdFileBytes(std::vector<std::uint8_t> bytes,
                                                         std::shared_ptr<HeldBytesBudget> budget,
                                                         std::uint64_t taken) {
  return std::make_unique<HeldFileBytes>(std::move(bytes), std::move(budget), taken);
}

std::shared_ptr<const std::vector<std::uint8_t>> keptThumbnailOf(Utils::RandomAccessStream& bytes,
                                                                 const FileInf::FileInformation& info,
                                                                 HeldBytesBudget& budget) {
  // A camera's Exif block lies in a picture's first 64 KiB.
  constexpr std::uint32_t headBytes = 64 * 1024;
  if (info.category() != FileInf::fcImage) return nullptr;
  const std::int64_t size = bytes.size();
  if (size <= 0) return nullptr;
  // Bytes held in memory are looked at where they are: a copy of 64 KiB for
  // each picture was most of this on a disk of many small photos.
  std::vector<std::uint8_t> copy;
  std::span<const std::uint8_t> head;
  if (const auto* held = dynamic_cast<const HeldFileBytes*>(&bytes)) {
    head = held->heldBytes().first(std::min<std::size_t>(held->heldBytes().size(), headBytes));
  } else {
    if (bytes.seek(0, Utils::RandomAccessStream::seekBegin) != 0) return nullptr;
    copy.resize(static_cast<std::size_t>(std::min<std::int64_t>(size, headBytes)));
    if (bytes.read(copy.data(), static_cast<std::uint32_t>(copy.size())) != copy.size()) return nullptr;
    head = copy;
  }
  const auto place = FileInf::findExifThumbnail(head);
  if (!place || !budget.take(place->length)) return nullptr;
  const auto thumbnail = head.subspan(place->offset, place->length);
  return std::make_shared<const std::vector<std::uint8_t>>(thumbnail.begin(), thumbnail.end());
}

bool HeldBytesBudget::take(std::uint64_t bytes) {
  std::uint64_t held = FHeld.load();
  do {
    if (bytes > FLimit || held > FLimit - bytes) return false;
  } while (!FHeld.compare_exchange_weak(held, held + bytes));
  return true;
}

bool FoundFileReader::readInPlace(Utils::RandomAccessStream& bytes) {
  const std::int64_t size = bytes.size();
  if (size > 0 && FBudget != nullptr && FBudget->take(static_cast<std::uint64_t>(size))) {
    const auto length = static_cast<std::size_t>(size);
    auto copy = std::make_unique_for_overwrite<std::uint8_t[]>(length);
    if (readWhole(bytes, copy.get(), length)) {
      FBytes = std::make_unique<HeldFileBytes>(std::move(copy), length, FBudget, static_cast<std::uint64_t>(size));
      return true;
    }
    FBudget->giveBack(static_cast<std::uint64_t>(size));
  }
  FFileInfo = FileInf::getFileInformation(bytes);
  FFingerprint = firstBytesFingerprint(bytes);
  if (FThumbnails != nullptr) FThumbnail = keptThumbnailOf(bytes, *FFileInfo, *FThumbnails);
  return true;
}

}  // namespace VXApp
