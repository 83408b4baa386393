#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Utils {
class RandomAccessStream;
}

namespace Image {

// Where the bytes of a found file come from when its picture is decoded: a
// read-only stream opened for each decode (the file's runs on the scanned
// device, a file), and what the scan kept of it for a thumbnail (its embedded
// Exif thumbnail), so that a thumbnail needs no read of the device. Immutable
// once made: the picture threads share it with the cache that made it.
class PictureSource {
public:
  using Opener = std::function<std::unique_ptr<Utils::RandomAccessStream>()>;

  // `name` names the file in logs and in the set of files being decoded (one
  // decode of a name at a time); `opener` answers null when the bytes cannot
  // be read now (a device gone).
  // `thumbnail` may be null; shared with the found file's record, not copied.
  PictureSource(std::string name, Opener opener, std::shared_ptr<const std::vector<std::uint8_t>> thumbnail = nullptr);
  // A file by name: opened read-only; the loader's decoders also read it by
  // its path, as they always did.
  static std::shared_ptr<const PictureSource> fromFile(std::string path);

  const std::string& name() const { return FName; }
  // A new stream at offset 0, or null.
  std::unique_ptr<Utils::RandomAccessStream> open() const;
  // The file's path where it is a file of its own, else empty.
  const std::string& path() const { return FPath; }
  // An embedded thumbnail (a JPEG stream) the scan kept, or empty.
  const std::vector<std::uint8_t>& thumbnail() const;
  // The same source without the kept thumbnail: what a cache holds once the
  // thumbnail is made, so that the kept bytes can go.
  std::shared_ptr<const PictureSource> withoutThumbnail() const;

private:
  std::string FName;
  std::string FPath;
  Opener FOpener;
  std::shared_ptr<const std::vector<std::uint8_t>> FThumbnail;
};

}  // namespace Image
