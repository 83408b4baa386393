#include "Image/ImageLoader.h"

#include "FileInfo/FileTypes.h"
#include "Foundation/Log.h"
#include "Foundation/MutexLock.h"
#include "Foundation/Process.h"
#include "Foundation/Sleep.h"
#include "Foundation/StringUtils.h"
#include "Image/ImageData.h"
#include "Image/MovieFrameReader.h"
#include "Image/PictureSource.h"
#include "Image/PpmShrink.h"
#include "Image/RawPictureReader.h"
#include "Foundation/RandomAccessStream.h"
#include "Image/WxPicture/WxPicture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace Image {

namespace {

constexpr int pollMS = 10;
// How long a cancelled converter has to end after the hang-up.
constexpr auto cancelGrace = std::chrono::milliseconds(500);
constexpr std::size_t thumbnailBlock = 256;
// A shrunk picture's pixels are read through a buffer of this size (the
// converter's pipe holds 64 KiB).
constexpr std::size_t shrunkReadBytes = 0x10000;
// A JPEG thumbnail larger than this is not a thumbnail: refused rather than
// collected without end.
constexpr std::size_t maxJpegStream = 0x4000000;

struct DecodedFiles {
  Threads::Mutex FMutex;
  std::set<std::string> FNames;
};

DecodedFiles& decodedFiles() {
  static DecodedFiles files;
  return files;
}

bool libraryApplies(FileInf::EFileType type) {
  switch (static_cast<int>(type)) {
    case 1: case 10: case 15: case 22: case 23:  // BMP, PNG, GIF, WMF, EMF
    case 4: case 5: case 6: case 7: case 24:     // the JPEGs, MPO, TIFF
      return true;
    default:
      return false;
  }
}

bool converterApplies(FileInf::EFileType type) {
  switch (static_cast<int>(type)) {
    case 1: case 10: case 15: case 22: case 23:
      return false;
    case 4: case 5: case 6: case 7: case 24:
      return true;
    // PCX, NDF, PSD, CDR, ANI, WEBP, ICO, CUR, PSP: no decoder
    case 3: case 13: case 16: case 74: case 78: case 80: case 127: case 128: case 134:
      return false;
    default:
      return true;
  }
}

// A decimal number as atoi reads it, without atoi's overflow: anything outside
// the int range counts as 0.
int parseNumber(const std::string& text) {
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (errno != 0 || value > INT_MAX || value < INT_MIN) return 0;
  return static_cast<int>(value);
}

// The dimensions line: two numbers separated by exactly one blank, and a picture
// that stays below the converter's byte cap at 24 bits (64-bit product).
bool parseDimensions(const std::string& line, std::uint32_t& width, std::uint32_t& height) {
  std::vector<std::string> pieces;
  Utils::split(line, " ", "", pieces);
  const int w = pieces.size() == 2 ? parseNumber(pieces[0]) : 0;
  const int h = pieces.size() == 2 ? parseNumber(pieces[1]) : 0;
  if (w < 1 || h < 1) return false;
  if (std::uint64_t(w) * std::uint64_t(h) * 3 >= ImageLoader::maxConverterBytes) return false;
  width = static_cast<std::uint32_t>(w);
  height = static_cast<std::uint32_t>(h);
  return true;
}

// Library rows (top first, red first) into the picture (bottom first, blue
// first) at 24 bits; stops on cancel or when the picture may not be held.
class RowCopier : public WxPicture::PictureSink {
public:
  RowCopier(ImageData* picture, const std::atomic<bool>& canceled, std::uint64_t byteLimit)
      : FPicture(picture), FCanceled(canceled), FByteLimit(byteLimit) {}

  bool begin(std::uint32_t width, std::uint32_t height) override {
    if (FByteLimit != 0 && std::uint64_t{width} * 3 * height >= FByteLimit) return false;
    FBegun = true;
    return FPicture->create(width, height, 24, 32) && FPicture->width() == width && FPicture->height() == height;
  }

  bool row(std::uint32_t y, const std::uint8_t* rgb) override {
    std::uint8_t* target = FPicture->row(FPicture->height() - 1 - y);
    if (!target) return false;
    for (std::uint32_t x = 0; x < FPicture->width(); ++x, rgb += 3, target += 3) {
      target[0] = rgb[2];
      target[1] = rgb[1];
      target[2] = rgb[0];
    }
    return !FCanceled;
  }

  bool begun() const { return FBegun; }

private:
  ImageData* FPicture;
  const std::atomic<bool>& FCanceled;
  std::uint64_t FByteLimit;
  bool FBegun = false;
};

// Stops the converter of a cancelled decode: one hang-up, then SIGKILL when
// it has not ended after a short grace, so no converter that handles or
// ignores the hang-up can keep a cancelled load waiting. Asked on every pass
// of a read loop while cancelled; a signal repeated each pass would restart a
// shell's trap before it could run to its end.
class ConverterStop {
 public:
  explicit ConverterStop(Utils::Process& process) : FProcess(process) {}

  void request() {
    const auto now = std::chrono::steady_clock::now();
    if (!FHungUp) {
      FProcess.kill(SIGHUP);
      FHungUp = true;
      FHungUpAt = now;
    } else if (!FKilled && now - FHungUpAt >= cancelGrace) {
      FProcess.kill(SIGKILL);
      FKilled = true;
    }
  }

 private:
  Utils::Process& FProcess;
  bool FHungUp = false;
  bool FKilled = false;
  std::chrono::steady_clock::time_point FHungUpAt;
};

// The raw helper's pixels into the picture, shrunk to the load's box as
// they come where it is much smaller, as the converter's were.
class RawPixels : public RawPictureReader::PixelSink {
public:
  RawPixels(ImageData& picture, WxPicture::FitBox fit) : FPicture(picture), FFit(fit) {}

  bool begin(std::uint32_t width, std::uint32_t height) override {
    const std::uint32_t factor = ppmShrinkFactor(width, height, FFit.width, FFit.height);
    if (factor > 1) {
      FShrink.emplace(width, height, factor, FPicture);
      return FShrink->ok();
    }
    return FPicture.create(width, height, 24, 32) && FPicture.width() == width && FPicture.height() == height &&
           FPicture.bytes() == std::uint64_t{width} * height * 3;
  }

  bool take(std::span<const std::uint8_t> rgb) override {
    if (FShrink) return FShrink->take(rgb);
    if (rgb.size() > FPicture.bytes() - FGot) return false;
    std::memcpy(FPicture.buffer() + FGot, rgb.data(), rgb.size());
    FGot += rgb.size();
    return true;
  }

  bool whole() const { return FShrink ? FShrink->missing() == 0 : FGot != 0 && FGot == FPicture.bytes(); }

private:
  ImageData& FPicture;
  WxPicture::FitBox FFit;
  std::optional<PpmShrink> FShrink;
  std::uint64_t FGot = 0;
};

// All of a stream's bytes when there are at most `cap`; false otherwise or
// on a read error.
bool readWhole(Utils::RandomAccessStream& stream, std::uint64_t cap, std::vector<std::uint8_t>& bytes) {
  const std::int64_t size = stream.size();
  if (size <= 0 || static_cast<std::uint64_t>(size) > cap) return false;
  if (stream.seek(0, Utils::RandomAccessStream::seekBegin) != 0) return false;
  bytes.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const auto want = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - got, 1u << 30));
    const std::uint32_t n = stream.read(bytes.data() + got, want);
    if (n == 0) return false;
    got += n;
  }
  return true;
}

}  // namespace

// What the raw converter opens: the file's own path, or a sealed memory file
// holding a stream's bytes, which the converter gets as its descriptor 3 and
// opens by "/proc/self/fd/3". Nothing lands on a disk, and the seals keep
// the bytes as they were checked.
struct ConverterInput {
  std::string path;
  int fd = -1;

  ConverterInput() = default;
  ConverterInput(const ConverterInput&) = delete;
  ConverterInput& operator=(const ConverterInput&) = delete;
  ~ConverterInput() {
    if (fd >= 0) ::close(fd);
  }

  bool fill(Utils::RandomAccessStream& stream, std::uint64_t cap) {
    const std::int64_t size = stream.size();
    if (size <= 0 || static_cast<std::uint64_t>(size) > cap) return false;
    if (stream.seek(0, Utils::RandomAccessStream::seekBegin) != 0) return false;
    fd = ::memfd_create("vx5-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return false;
    std::vector<std::uint8_t> block(1u << 20);
    std::int64_t copied = 0;
    while (copied < size) {
      const auto want = static_cast<std::uint32_t>(std::min<std::int64_t>(size - copied, block.size()));
      const std::uint32_t n = stream.read(block.data(), want);
      if (n == 0) return false;
      for (std::uint32_t done = 0; done < n;) {
        const ssize_t w = ::write(fd, block.data() + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<std::uint32_t>(w);
      }
      copied += n;
    }
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) return false;
    path = "/proc/self/fd/3";
    return true;
  }
};

ImageLoader::ImageLoader(std::string converterPath)
    : FConverterPath(std::move(converterPath)),
      FMovies(std::make_unique<MovieFrameReader>(movieHelperPath(FConverterPath))),
      FRaws(std::make_unique<RawPictureReader>(helperPath(FConverterPath, RawPictureReader::helperName))) {}

ImageLoader::~ImageLoader() = default;

void ImageLoader::log(Log::ObjectLogger&) const {}

bool ImageLoader::hasPictures(FileInf::EFileCategory category) {
  return category == FileInf::fcImage || category == FileInf::fcVideo;
}

std::string ImageLoader::helperPath(const std::string& converterPath, const std::string& helperName) {
  const std::size_t slash = converterPath.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : converterPath.substr(0, slash);
  return folder + "/" + helperName;
}

std::string ImageLoader::movieHelperPath(const std::string& converterPath) {
  return helperPath(converterPath, MovieFrameReader::helperName);
}

EImageParseResult ImageLoader::load(const std::string& fileName, FileInf::EFileType fileType, ImageData* picture,
                                    int mode, WxPicture::FitBox fit) {
  return load(*PictureSource::fromFile(fileName), fileType, picture, mode, fit);
}

EImageParseResult ImageLoader::load(const PictureSource& source, FileInf::EFileType fileType, ImageData* picture,
                                    int mode, WxPicture::FitBox fit) {
  FCanceled = false;
  FFit = fit;
  if (fileType == FileInf::ftUnknown) return iprUnsupported;
  const std::uint32_t category = FileInf::getFileTypeInfo(fileType).category;
  // HEIF and AVIF pictures are coded as movie frames are (HEVC, AV1), by
  // decoders as exposed to hostile bytes as FFmpeg's: they run in the same
  // confined helper, never in this process.
  const bool heif = fileType == FileInf::ftHEIC || fileType == FileInf::ftAVIF;
  if (category == FileInf::fcVideo || heif) {
    lockFile(source.name());
    const EImageParseResult result = FCanceled ? iprFailed : readMovie(source, picture, mode, heif);
    unlockFile(source.name());
    return result;
  }
  const bool isImage = category == FileInf::fcImage;
  const bool library = isImage && libraryApplies(fileType);
  const bool converter = isImage && converterApplies(fileType);

  lockFile(source.name());
  EImageParseResult result = iprUnsupported;
  // What the scan kept needs no read of the device at all.
  if (isImage && mode == modeThumbnail && !source.thumbnail().empty() && !FCanceled)
    result = readKeptThumbnail(source, picture);
  // The library first in every mode: a JPEG or TIFF it reads needs no
  // converter process (which gives up on them, twice for a thumbnail).
  if (library && result != iprSuccess && !FCanceled) result = readDataCxImage(source, picture);
  if (converter && result != iprSuccess && !FCanceled) {
    // The kept raw helper first; the converter, one process per file, only
    // where no helper can run.
    const EImageParseResult raw = readRaw(source, picture);
    if (raw != iprUnsupported) {
      unlockFile(source.name());
      return raw;
    }
  }
  if (converter && result != iprSuccess && !FCanceled) {
    ConverterInput input;
    std::unique_ptr<Utils::RandomAccessStream> stream;
    if (!source.path().empty()) {
      input.path = source.path();
    } else if (!(stream = source.open()) || !input.fill(*stream, maxConverterInputBytes)) {
      LOG_DEBUG << "No bytes for the converter: " << source.name();
      input.path.clear();
    }
    if (!input.path.empty()) result = readDataDCRAW(input, picture, mode, mode == modeThumbnail);
    else result = iprFailed;
  }
  unlockFile(source.name());
  return result;
}

EImageParseResult ImageLoader::readMovie(const PictureSource& source, ImageData* picture, int mode, bool heif) {
  const std::uint32_t side = mode == modeThumbnail ? movieThumbnailSide : movieImageSide;
  const auto kind = heif ? MovieFrameReader::ESource::HeifPicture : MovieFrameReader::ESource::Movie;
  const std::unique_ptr<Utils::RandomAccessStream> stream = source.open();
  if (!stream) {
    picture->clear();
    return iprFailed;
  }
  LOG_DEBUG << "Movie: " << source.name();
  return FMovies->read(*stream, side, *picture, FCanceled, kind);
}

EImageParseResult ImageLoader::readRaw(const PictureSource& source, ImageData* picture) {
  if (!FRaws->usable()) return iprUnsupported;
  const std::unique_ptr<Utils::RandomAccessStream> stream = source.open();
  if (!stream) {
    picture->clear();
    return iprFailed;
  }
  RawPixels pixels(*picture, FFit);
  switch (FRaws->read(*stream, FCanceled, pixels)) {
    case RawPictureReader::EOutcome::Unavailable:
      return iprUnsupported;
    case RawPictureReader::EOutcome::Picture:
      break;
    default:
      picture->clear();
      return iprFailed;
  }
  LOG_DEBUG << "Raw: " << source.name();
  if (!pixels.whole()) {
    picture->clear();
    return iprFailed;
  }
  return finishPixelData(picture);
}

EImageParseResult ImageLoader::readKeptThumbnail(const PictureSource& source, ImageData* picture) {
  RowCopier copier(picture, FCanceled, maxConverterBytes);
  const std::vector<std::uint8_t>& bytes = source.thumbnail();
  if (WxPicture::loadJpeg(bytes.data(), bytes.size(), copier, FFit) && !FCanceled && picture->convert(32))
    return iprSuccess;
  picture->clear();
  return iprFailed;
}

void ImageLoader::lockFile(const std::string& fileName) {
  DecodedFiles& files = decodedFiles();
  for (;;) {
    {
      Threads::MutexLock lock(files.FMutex);
      if (files.FNames.insert(fileName).second) return;
    }
    LOG_DEBUG << "Waiting for " << fileName;
    Utils::sleepMS(pollMS);
  }
}

void ImageLoader::unlockFile(const std::string& fileName) {
  DecodedFiles& files = decodedFiles();
  Threads::MutexLock lock(files.FMutex);
  files.FNames.erase(fileName);
}

EImageParseResult ImageLoader::readDataCxImage(const PictureSource& source, ImageData* picture) {
  RowCopier copier(picture, FCanceled, 0);
  bool loaded = false;
  if (!source.path().empty()) {
    loaded = WxPicture::loadFile(source.path(), copier, FFit);
  } else {
    // Read once, whole: the library's decoders seek about in what they read.
    std::vector<std::uint8_t> bytes;
    const std::unique_ptr<Utils::RandomAccessStream> stream = source.open();
    if (!stream || !readWhole(*stream, maxInMemoryBytes, bytes)) {
      LOG_DEBUG << "Not read into memory: " << source.name();
      return iprFailed;
    }
    loaded = WxPicture::loadMemory(bytes.data(), bytes.size(), copier, FFit);
  }
  // A file the library cannot read leaves the picture as it was.
  if (!copier.begun()) return iprFailed;
  if (!loaded || FCanceled || !picture->convert(32)) {
    picture->clear();
    return iprFailed;
  }
  return iprSuccess;
}

void ImageLoader::prepareConverter(Utils::Process& process, const ConverterInput& input, bool forThumbnail) const {
  process.setExecutable(FConverterPath);
  if (forThumbnail) process.setEnvironmentVariable("OMP_NUM_THREADS", "1");
  process.addArgument("-Z");
  process.addArgument("-");
  process.addArgument("-h");
  process.addArgument("-o");
  process.addArgument("2");
  process.addArgument(input.path);
  if (input.fd >= 0) process.inheritDescriptor(input.fd);
  LOG_DEBUG << "File: " << input.path;
}

EImageParseResult ImageLoader::readDataDCRAW(const ConverterInput& input, ImageData* picture, int mode,
                                             bool forThumbnail) {
  if (mode == modeThumbnail) {
    const EImageParseResult thumbnail = readThumbnailDCRAW(input, picture);
    if (thumbnail == iprSuccess) return iprSuccess;
    // A converter that ended without a byte does not know the file: the full
    // decode runs the same command and would say nothing again (most of a
    // scan's pictures that only the converter may know are no camera raws).
    if (thumbnail == iprUnsupported) {
      picture->clear();
      return iprFailed;
    }
  }
  // A thumbnail run ended by a cancel failed for that alone: the full decode
  // it falls back to would start a second converter only to hang it up.
  if (FCanceled) {
    picture->clear();
    return iprFailed;
  }

  Utils::Process process;
  prepareConverter(process, input, forThumbnail);
  if (!process.start()) {
    picture->clear();
    return iprFailed;
  }
  auto fail = [&] {
    process.kill(SIGHUP);
    picture->clear();
    return iprFailed;
  };

  ConverterStop stop(process);
  int taken = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  while (taken < 3) {
    const bool running = process.isRunning();
    std::string line;
    if (!process.readOutputLine(line)) {
      if (!running) return fail();
      process.waitForActivity(pollMS);
      if (FCanceled) stop.request();
      continue;
    }
    if (line == "setDispatcher") continue;
    LOG_DEBUG << "Header: " << line;
    ++taken;
    // Not a picture: a run of the same command again would give the same.
    if (taken == 1 && line != "P6" && line != "P5") return fail();
    if (taken == 2 && !parseDimensions(line, width, height)) return fail();
    if (taken == 3 && line != "255") return fail();
  }
  const std::uint32_t factor = ppmShrinkFactor(width, height, FFit.width, FFit.height);
  if (factor > 1) {
    PpmShrink shrink(width, height, factor, *picture);
    if (!shrink.ok() || !readShrunkPixelData(process, shrink, false)) return fail();
    return finishPixelData(picture);
  }
  if (!picture->create(width, height, 24, 32) || picture->width() != width) return fail();
  if (!readPixelData(process, picture, 0, false)) return fail();
  return finishPixelData(picture);
}

bool ImageLoader::readPixelData(Utils::Process& process, ImageData* picture, std::uint64_t have,
                                bool giveUpOnCancel) {
  std::uint8_t* buffer = picture->buffer();
  const std::uint64_t total = picture->bytes();
  std::uint64_t got = have;
  ConverterStop stop(process);
  for (;;) {
    const bool running = process.isRunning();
    const std::uint64_t before = got;
    while (got < total) {
      const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(total - got, 1u << 30));
      const std::uint32_t n = process.readOutput(buffer + got, want);
      if (n == 0) break;
      got += n;
      if (FCanceled) break;
    }
    if (FCanceled) {
      stop.request();
      if (giveUpOnCancel) return false;
    }
    if (!running) break;
    // Full while the converter still runs: watch for surplus until it ends.
    if (got == total) {
      std::uint8_t extra = 0;
      if (process.readOutput(&extra, 1) == 1) return false;
    }
    // A pass that brought data is followed at once: the pipe holds only 64 KiB
    // and the converter waits while it is full.
    if (got == before) process.waitForActivity(pollMS);
  }
  std::uint8_t extra = 0;
  if (process.readOutput(&extra, 1) == 1) return false;
  return got == total;
}

bool ImageLoader::readShrunkPixelData(Utils::Process& process, PpmShrink& shrink, bool giveUpOnCancel) {
  std::vector<std::uint8_t> piece(shrunkReadBytes);
  ConverterStop stop(process);
  for (;;) {
    const bool running = process.isRunning();
    bool brought = false;
    while (shrink.missing() != 0) {
      const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(shrink.missing(), piece.size()));
      const std::uint32_t n = process.readOutput(piece.data(), want);
      if (n == 0) break;
      brought = true;
      if (!shrink.take(std::span<const std::uint8_t>(piece.data(), n))) return false;
      if (FCanceled) break;
    }
    if (FCanceled) {
      stop.request();
      if (giveUpOnCancel) return false;
    }
    if (!running) break;
    // Full while the converter still runs: watch for surplus until it ends.
    if (shrink.missing() == 0) {
      std::uint8_t extra = 0;
      if (process.readOutput(&extra, 1) == 1) return false;
    }
    if (!brought) process.waitForActivity(pollMS);
  }
  std::uint8_t extra = 0;
  if (process.readOutput(&extra, 1) == 1) return false;
  return shrink.missing() == 0;
}

EImageParseResult ImageLoader::finishPixelData(ImageData* picture) {
  auto fail = [&] {
    picture->clear();
    return iprFailed;
  };
  if (FCanceled || !picture->convert(32)) return fail();
  if (FCanceled) return fail();
  picture->swapRedBlue();
  if (FCanceled || !picture->flipVertical()) return fail();
  if (FCanceled) return fail();
  return iprSuccess;
}

EImageParseResult ImageLoader::readThumbnailDCRAW(const ConverterInput& input, ImageData* picture) {
  Utils::Process process;
  prepareConverter(process, input, true);
  if (!process.start()) {
    picture->clear();
    LOG_DEBUG << "Could not start ImageTool process:" << process.pid();
    return iprFailed;
  }
  auto fail = [&] {
    process.kill(SIGHUP);
    picture->clear();
    return iprFailed;
  };

  ConverterStop stop(process);
  std::uint8_t block[thumbnailBlock];
  std::size_t got = 0;
  while (got < thumbnailBlock) {
    const bool running = process.isRunning();
    const std::uint32_t n = process.readOutput(block + got, static_cast<std::uint32_t>(thumbnailBlock - got));
    got += n;
    if (n == 0) {
      if (!running) break;
      process.waitForActivity(pollMS);
      if (FCanceled) stop.request();
    }
  }
  if (got < thumbnailBlock) {
    picture->clear();
    LOG_DEBUG << "Didn't get enough data from ImageTool: " << got << " " << thumbnailBlock;
    return got == 0 && !FCanceled ? iprUnsupported : iprFailed;
  }

  if (block[0] == 0xFF && block[1] == 0xD8) return decodeJpegStream(process, block, picture);
  if (block[0] != 'P' || (block[1] != '6' && block[1] != '5')) return fail();

  // The PPM header lies inside the block: three lines ending at "\n", the
  // third end within the first 255 bytes.
  std::size_t ends[3];
  std::size_t found = 0;
  for (std::size_t i = 0; i < thumbnailBlock - 1 && found < 3; ++i)
    if (block[i] == '\n') ends[found++] = i;
  if (found < 3) return fail();
  const char* text = reinterpret_cast<const char*>(block);
  const std::string line1(text, ends[0]);
  const std::string line2(text + ends[0] + 1, ends[1] - ends[0] - 1);
  const std::string line3(text + ends[1] + 1, ends[2] - ends[1] - 1);
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (line1 != "P6" || !parseDimensions(line2, width, height) || line3 != "255") return fail();
  const std::size_t dataStart = ends[2] + 1;
  const std::span<const std::uint8_t> inBlock(block + dataStart, thumbnailBlock - dataStart);
  const std::uint32_t factor = ppmShrinkFactor(width, height, FFit.width, FFit.height);
  if (factor > 1) {
    PpmShrink shrink(width, height, factor, *picture);
    if (!shrink.ok() || !shrink.take(inBlock) || !readShrunkPixelData(process, shrink, true)) return fail();
    return finishPixelData(picture);
  }
  if (!picture->create(width, height, 24, 32) || picture->width() != width) return fail();
  if (inBlock.size() > picture->bytes()) return fail();
  std::memcpy(picture->buffer(), inBlock.data(), inBlock.size());
  if (!readPixelData(process, picture, inBlock.size(), true)) return fail();
  return finishPixelData(picture);
}

EImageParseResult ImageLoader::decodeJpegStream(Utils::Process& process, const std::uint8_t* block,
                                                ImageData* picture) {
  std::vector<std::uint8_t> stream(block, block + thumbnailBlock);
  stream.reserve(0x100000);
  ConverterStop stop(process);
  for (;;) {
    const bool running = process.isRunning();
    const std::size_t before = stream.size();
    std::uint8_t piece[thumbnailBlock];
    std::uint32_t n = 0;
    while ((n = process.readOutput(piece, sizeof piece)) > 0) {
      if (stream.size() + n > maxJpegStream) {
        process.kill(SIGHUP);
        picture->clear();
        return iprFailed;
      }
      stream.insert(stream.end(), piece, piece + n);
    }
    if (FCanceled) stop.request();
    if (!running) break;
    if (stream.size() == before) process.waitForActivity(pollMS);
  }
  RowCopier copier(picture, FCanceled, maxConverterBytes);
  if (FCanceled || !WxPicture::loadJpeg(stream.data(), stream.size(), copier, FFit) || FCanceled ||
      !picture->convert(32)) {
    picture->clear();
    return iprFailed;
  }
  return iprSuccess;
}

}  // namespace Image
