// Thumbnails per second through one image cache, as the scan result makes
// them: 200 camera-size JPEGs (one 4000 x 3000 picture that ImageMagick makes
// in $TMPDIR, reached under 200 names) requested at once from a thumbnail
// cache of 160 x 120 with the default number of workers; the raw converter is
// tried first, as for every JPEG thumbnail. Prints the time, the rate and the
// peak resident memory of the process. Everything is deleted at the end.
//
//   thumbnail_bench [--count N] [--converter PATH] [--dir DIR]

#include "Foundation/LogDispatcher.h"
#include "Image/ImageCache.h"
#include "Image/ImageCacheEventHandler.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class Counter : public Image::ImageCacheEventHandler {
public:
  void imageDataReady(Image::ImageCache*, const std::string&, Image::EImageParseResult result,
                      const Image::ImageData*) override {
    ++(result == Image::iprSuccess ? succeeded : failed);
  }
  void imageDataExpired(Image::ImageCache*, const std::string&) override { ++expired; }
  int succeeded = 0;
  int failed = 0;
  int expired = 0;
};

bool makePicture(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    execlp("convert", "convert", "-size", "4000x3000", "plasma:", "-quality", "90", path.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 200;
  std::string converter = VX5_VAZARAD_PATH;
  std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--count") count = std::atoi(argv[i + 1]);
    if (option == "--converter") converter = argv[i + 1];
    if (option == "--dir") base = argv[i + 1];
  }
  Log::globalLevel = 5;
  const std::filesystem::path dir = std::filesystem::path(base) / ("vx5-thumbnails." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string picture = (dir / "picture.jpg").string();
  if (!makePicture(picture)) {
    std::fprintf(stderr, "convert could not make %s\n", picture.c_str());
    std::filesystem::remove_all(dir);
    return 1;
  }
  std::printf("picture: 4000 x 3000 JPEG, %ju bytes\n", static_cast<std::uintmax_t>(std::filesystem::file_size(picture)));

  Counter counter;
  {
    Image::ImageCache cache(converter, 160, 120, true);
    cache.setEventHandler(&counter);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
      const std::string name = "photo" + std::to_string(i);
      const std::string link = (dir / (name + ".jpg")).string();
      std::filesystem::create_symlink(picture, link);
      cache.addImage(name, link, FileInf::ftExifJPEG);
      cache.requestImageData(name, 0);
    }
    while (counter.succeeded + counter.failed < count) {
      usleep(50000);  // the GUI's timer
      cache.tick();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%d thumbnails (%d failed) in %.2f s: %.1f per second, %u workers, peak RSS %ld MiB, cache %u MiB\n",
                count, counter.failed, seconds, count / seconds, Image::ImageProducer::defaultThreadCount(),
                usage.ru_maxrss / 1024, cache.currentSizeMB());
    cache.setEventHandler(nullptr);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
