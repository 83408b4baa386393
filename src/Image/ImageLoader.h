#pragma once

#include "FileInfo/FileTypeEnum.h"
#include "FileInfo/FileTypes.h"
#include "Image/ConverterLimits.h"
#include "Image/ImageParseResult.h"
#include "Image/WxPicture/WxPicture.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Log {
class ObjectLogger;
}

namespace Utils {
class Process;
}

namespace Image {

class ImageData;
class MovieFrameReader;
class PictureSource;
class RawPictureReader;
class PpmShrink;
struct ConverterInput;

// Decodes the picture of a found file into an ImageData, by its file type either
// through the picture library (WxPicture) or through the raw picture helper
// vx5-raw-picture beside the converter (RawPictureReader, kept for file after
// file), or, where that helper cannot run, the external raw converter
// "VazArad" (a child process per file writing a binary PPM or a JPEG stream to
// its standard output); a movie's picture, and a HEIF or AVIF picture's, comes
// from the confined helper vx5-movie-frame beside the converter
// (MovieFrameReader, whose helpers this loader keeps for file after file).
// A found file comes as a PictureSource: a file by path is read as it always
// was; a stream (the file's runs on the device) is read into memory for the
// picture library and into a sealed memory file for the raw converter, never
// into a file on disk. One loader per producer thread; all
// loaders of the process share one set of the files being decoded, so no file
// is decoded twice at once.
class ImageLoader {
public:
  static constexpr int modeImage = 1;
  static constexpr int modeThumbnail = 2;
  // Decoded converter pictures must stay below this many bytes.
  static constexpr std::uint64_t maxConverterBytes = Image::maxConverterBytes;
  // The square a movie's picture is fitted into, per mode.
  static constexpr std::uint32_t movieThumbnailSide = 512;
  static constexpr std::uint32_t movieImageSide = 2048;

  // Whether files of the category get pictures of their own (pictures and
  // movies); the others show their category's placeholder.
  static bool hasPictures(FileInf::EFileCategory category);
  // A helper's path: beside the converter.
  static std::string helperPath(const std::string& converterPath, const std::string& helperName);
  static std::string movieHelperPath(const std::string& converterPath);

  // Pictures above this are not read into memory from a stream: they get
  // their kept thumbnail or fail. A 100-megapixel camera's JPEG is below it.
  static constexpr std::uint64_t maxInMemoryBytes = 64ull << 20;
  // Camera raws above this are not handed to the converter from a stream
  // (medium-format raws reach 200 MB).
  static constexpr std::uint64_t maxConverterInputBytes = Image::maxConverterInputBytes;

  explicit ImageLoader(std::string converterPath);
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // Success, Unsupported or Failed; the picture is the caller's and meaningful
  // only on Success. Runs on the calling thread until done. With a box, the
  // picture library's formats and the converter's pictures may come
  // smaller than their full size, down to what still covers the box
  // (WxPicture::FitBox): a thumbnail of a large photo then never holds the
  // photo's full-size pixels. The caller shrinks the rest of the way.
  // In thumbnail mode a thumbnail the scan kept (PictureSource::thumbnail)
  // is decoded first, and the file's bytes only when it fails.
  EImageParseResult load(const PictureSource& source, FileInf::EFileType fileType, ImageData* picture, int mode,
                         WxPicture::FitBox fit = {});
  // The same for a file by name.
  EImageParseResult load(const std::string& fileName, FileInf::EFileType fileType, ImageData* picture, int mode,
                         WxPicture::FitBox fit = {});
  // Any thread, while load runs: the decode gives up at its next check.
  void cancel() { FCanceled = true; }

  void log(Log::ObjectLogger& logger) const;

private:
  void lockFile(const std::string& fileName);
  void unlockFile(const std::string& fileName);
  EImageParseResult readKeptThumbnail(const PictureSource& source, ImageData* picture);
  EImageParseResult readDataCxImage(const PictureSource& source, ImageData* picture);
  EImageParseResult readMovie(const PictureSource& source, ImageData* picture, int mode, bool heif);
  // Through the kept raw helper; Unsupported when none can run (the
  // converter is asked then).
  EImageParseResult readRaw(const PictureSource& source, ImageData* picture);
  // forThumbnail: asked for a thumbnail, also when it decodes the full
  // picture after the converter gave no thumbnail.
  EImageParseResult readDataDCRAW(const ConverterInput& input, ImageData* picture, int mode, bool forThumbnail);
  // Unsupported when the converter ended without a byte of output.
  EImageParseResult readThumbnailDCRAW(const ConverterInput& input, ImageData* picture);

  // A thumbnail's converter decodes on one thread: thumbnails come many at a
  // time while a scan runs, and a converter on every core took them from the
  // scan (a used disk's scan took a third longer with its raw thumbnails).
  // A picture shown large keeps every core: the user waits for that one.
  void prepareConverter(Utils::Process& process, const ConverterInput& input, bool forThumbnail) const;
  // Reads the rest of the pixel data after `have` bytes into the picture; false
  // when canceled (only when giveUpOnCancel) or when bytes are missing or surplus.
  [[nodiscard]] bool readPixelData(Utils::Process& process, ImageData* picture, std::uint64_t have, bool giveUpOnCancel);
  // The same into a picture shrunk to the load's box as the bytes come.
  [[nodiscard]] bool readShrunkPixelData(Utils::Process& process, PpmShrink& shrink, bool giveUpOnCancel);
  // PPM rows (red first, top row first) into the layout of ImageData.
  EImageParseResult finishPixelData(ImageData* picture);
  EImageParseResult decodeJpegStream(Utils::Process& process, const std::uint8_t* block, ImageData* picture);

  std::string FConverterPath;
  std::unique_ptr<MovieFrameReader> FMovies;
  std::unique_ptr<RawPictureReader> FRaws;
  std::atomic<bool> FCanceled{false};
  // The box of the load that runs.
  WxPicture::FitBox FFit;
};

}  // namespace Image
