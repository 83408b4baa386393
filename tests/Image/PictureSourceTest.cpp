// Found files decoded from a stream, as the scan result hands them over once a
// found file is its runs on the device: the bytes come only through the
// stream (no path), the picture library reads them from memory, the raw
// converter from a sealed memory file, the movie helper from its input; what
// the scan kept for a thumbnail is decoded without opening the stream at all.

#include "Image/PictureSource.h"

#include "BlockIO/PointerRandomAccessStream.h"
#include "FileInfo/FileTypes.h"
#include "Image/ImageData.h"
#include "Image/ImageLoader.h"
#include "Image/MovieFrame/MovieFrameKit.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>
#include "VX5BuildPaths.h"

namespace PictureSourceTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Image::ImageData;
using Image::ImageLoader;
using Image::PictureSource;

// A stream over bytes it owns that counts the bytes read from it.
class CountingStream : public Utils::PointerRandomAccessStream {
public:
  CountingStream(std::shared_ptr<const Bytes> bytes, std::atomic<std::uint64_t>& read, std::uint64_t claimedSize)
      : PointerRandomAccessStream(bytes->data(), bytes->size()), FBytes(std::move(bytes)), FRead(read),
        FClaimedSize(claimedSize) {}
  std::uint32_t read(void* buffer, std::uint32_t length) override {
    const std::uint32_t n = PointerRandomAccessStream::read(buffer, length);
    FRead += n;
    return n;
  }
  // A size larger than the bytes held, for a file above a cap.
  std::int64_t size() override {
    return FClaimedSize != 0 ? static_cast<std::int64_t>(FClaimedSize) : PointerRandomAccessStream::size();
  }

private:
  std::shared_ptr<const Bytes> FBytes;
  std::atomic<std::uint64_t>& FRead;
  std::uint64_t FClaimedSize;
};

// A source with no path: only its stream gives its bytes.
struct StreamSource {
  explicit StreamSource(const std::string& file, Bytes thumbnail = {}, std::uint64_t claimedSize = 0)
      : bytes(std::make_shared<const Bytes>(TestKit::readFileBytes(file))) {
    auto held = bytes;
    source = std::make_shared<PictureSource>(
        "found " + file,
        [held, this, claimedSize]() -> std::unique_ptr<Utils::RandomAccessStream> {
          ++opened;
          return std::make_unique<CountingStream>(held, read, claimedSize);
        },
        thumbnail.empty() ? nullptr : std::make_shared<const Bytes>(std::move(thumbnail)));
  }
  std::shared_ptr<const Bytes> bytes;
  std::shared_ptr<PictureSource> source;
  std::atomic<int> opened{0};
  std::atomic<std::uint64_t> read{0};
};

TEST(PictureSourceTest, EachKindOfFileDecodesFromItsStreamAlone) {
  struct Case {
    std::string file;
    FileInf::EFileType type;
    int mode;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      // The picture library, from memory.
      {TestKit::samplePath("PNG.png"), FileInf::ftPNG, ImageLoader::modeImage, 0, 0},
      {TestKit::fixturePath("decode/jpeg.jpg"), FileInf::ftJFIFJPEG, ImageLoader::modeThumbnail, 0, 0},
      // The raw converter, from a sealed memory file.
      {TestKit::samplePath("DNG.dng"), FileInf::ftDNG, ImageLoader::modeImage, 1737, 1157},
      {TestKit::samplePath("Panasonic.rw2"), FileInf::ftRW2, ImageLoader::modeThumbnail, 1832, 1377},
      // The movie helpers, from their input.
      {MovieFrameTests::moviePath("h264.mp4"), FileInf::ftMP4, ImageLoader::modeThumbnail, 96, 64},
      {MovieFrameTests::moviePath("mpeg2.mpg"), FileInf::ftMPEG2, ImageLoader::modeImage, 114, 64},
      {TestKit::fixturePath("heif/photo.heic"), FileInf::ftHEIC, ImageLoader::modeThumbnail, 128, 96},
  };
  // The movie helper lies beside the converter in the build's bin folder; the
  // real converter is the one in tools/.
  ImageLoader rawLoader(VX5_VAZARAD_PATH);
  const std::string helper = VX5_MOVIE_FRAME_PATH;
  ImageLoader movieLoader(helper.substr(0, helper.rfind('/')) + "/VazArad");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::uint32_t category = FileInf::getFileTypeInfo(c.type).category;
    ImageLoader& loader = category == FileInf::fcVideo || c.type == FileInf::ftHEIC ? movieLoader : rawLoader;
    StreamSource found(c.file);
    ImageData fromStream;
    ASSERT_EQ(loader.load(*found.source, c.type, &fromStream, c.mode), Image::iprSuccess);
    EXPECT_GE(found.opened, 1);
    // The same picture as by path.
    ImageData byPath;
    ASSERT_EQ(loader.load(c.file, c.type, &byPath, c.mode), Image::iprSuccess);
    EXPECT_EQ(fromStream.width(), byPath.width());
    EXPECT_EQ(fromStream.height(), byPath.height());
    if (c.width != 0) EXPECT_EQ(fromStream.width(), c.width);
    if (c.height != 0) EXPECT_EQ(fromStream.height(), c.height);
    ASSERT_EQ(fromStream.bytes(), byPath.bytes());
    EXPECT_EQ(0, std::memcmp(fromStream.buffer(), byPath.buffer(), fromStream.bytes()));
  }
}

TEST(PictureSourceTest, AKeptThumbnailNeedsNoReadOfTheFile) {
  const Bytes thumbnail = TestKit::readFileBytes(TestKit::fixturePath("decode/jpeg.jpg"));
  ImageLoader loader(VX5_VAZARAD_PATH);
  for (const FileInf::EFileType type : {FileInf::ftExifJPEG, FileInf::ftCR2}) {
    // The file itself is no picture: only the kept thumbnail can give one.
    StreamSource found(TestKit::samplePath("Text1.txt"), thumbnail);
    ImageData picture;
    EXPECT_EQ(loader.load(*found.source, type, &picture, ImageLoader::modeThumbnail), Image::iprSuccess);
    EXPECT_GT(picture.width(), 0u);
    EXPECT_EQ(found.opened, 0);
    // The full picture is the file's: it fails.
    EXPECT_EQ(loader.load(*found.source, type, &picture, ImageLoader::modeImage), Image::iprFailed);
  }
}

TEST(PictureSourceTest, FilesAboveTheCapsOrGoneFailWithoutBeingRead) {
  ImageLoader loader(VX5_VAZARAD_PATH);
  struct Case {
    const char* name;
    FileInf::EFileType type;
    std::uint64_t claimedSize;
  };
  const Case cases[] = {
      {"PngAboveTheMemoryCap", FileInf::ftPNG, ImageLoader::maxInMemoryBytes + 1},
      {"RawAboveTheConverterCap", FileInf::ftDNG, ImageLoader::maxConverterInputBytes + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamSource found(TestKit::fixturePath("decode/jpeg.jpg"), {}, c.claimedSize);
    ImageData picture;
    EXPECT_EQ(loader.load(*found.source, c.type, &picture, ImageLoader::modeImage), Image::iprFailed);
    EXPECT_EQ(found.read, 0u);
    EXPECT_EQ(picture.bytes(), 0u);
  }
  // A device that is gone: the source opens no stream.
  const PictureSource gone("gone", [] { return std::unique_ptr<Utils::RandomAccessStream>(); });
  for (const FileInf::EFileType type : {FileInf::ftJFIFJPEG, FileInf::ftDNG, FileInf::ftMP4, FileInf::ftHEIC}) {
    ImageData picture;
    EXPECT_EQ(loader.load(gone, type, &picture, ImageLoader::modeThumbnail), Image::iprFailed) << type;
  }
}

}  // namespace

}  // namespace PictureSourceTestFile
