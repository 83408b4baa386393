// Thumbnails per second through one image cache, as the scan result makes
// them: 200 camera-size JPEGs (one 4000 x 3000 picture that ImageMagick makes
// in $TMPDIR, reached under 200 names) requested at once from a thumbnail
// cache of 160 x 120 with the default number of workers; the raw converter is
// tried first, as for every JPEG thumbnail. Prints the time, the rate and the
// peak resident memory of the process. Everything is deleted at the end.
//
// With --movies N: movie thumbnails instead, through the movie helper as the
// loader keeps it (one helper serving every file) against one helper per
// file (the loader before), N files each, in alternating rounds of the same
// run; the movie is a 3 s 1920 x 1080 H.264 MP4 that ffmpeg makes in $TMPDIR,
// or --movie PATH. Prints wall time and CPU time (this process and its
// helpers) per file, and the ratios.
//
// With --raws N: camera raw thumbnails (the samples' DNG, NEF, RW2 and CR3 in
// turn, 160 x 120) through the kept raw helper against the converter run
// once per file, in alternating rounds; wall and CPU time per file as above.
//
//   thumbnail_bench [--count N] [--converter PATH] [--dir DIR]
//   thumbnail_bench --movies N [--movie PATH] [--rounds R] [--dir DIR]
//   thumbnail_bench --raws N [--rounds R] [--dir DIR]

#include "Foundation/LogDispatcher.h"
#include "Image/ImageCache.h"
#include "Image/ImageCacheEventHandler.h"
#include "Image/ImageData.h"
#include "Image/ImageLoader.h"
#include "Image/MovieFrameReader.h"

#include <algorithm>
#include <atomic>
#include <vector>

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

bool makeMovie(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    execlp("ffmpeg", "ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-t", "3",
           "-c:v", "libx264", "-pix_fmt", "yuv420p", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct MovieRun {
  double wall = 0;
  double cpu = 0;
  int failed = 0;
};

// N thumbnails of the movie with one reader; its helpers end (and are counted
// as reaped children) before the CPU time is taken.
MovieRun movieRun(const std::string& movie, int count, std::uint32_t filesPerHelper) {
  MovieRun run;
  const double cpuBefore = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
  const auto start = std::chrono::steady_clock::now();
  {
    Image::MovieFrameReader reader(VX5_MOVIE_FRAME_PATH);
    reader.setFilesPerHelper(filesPerHelper);
    std::atomic<bool> canceled{false};
    for (int i = 0; i < count; ++i) {
      Image::ImageData picture;
      if (reader.read(movie, Image::ImageLoader::movieThumbnailSide, picture, canceled) != Image::iprSuccess)
        ++run.failed;
    }
  }
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / count;
  run.cpu = (cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN) - cpuBefore) / count;
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int movieBench(int count, int rounds, std::string movie, const std::string& base) {
  const std::filesystem::path dir = std::filesystem::path(base) / ("vx5-movie-thumbnails." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  if (movie.empty()) {
    movie = (dir / "movie.mp4").string();
    if (!makeMovie(movie)) {
      std::fprintf(stderr, "ffmpeg could not make %s\n", movie.c_str());
      std::filesystem::remove_all(dir);
      return 1;
    }
  }
  std::printf("movie: %s, %ju bytes; %d files a round, %d rounds\n", movie.c_str(),
              static_cast<std::uintmax_t>(std::filesystem::file_size(movie)), count, rounds);
  std::vector<double> wallOne, cpuOne, wallServed, cpuServed;
  int failed = 0;
  for (int round = 0; round < rounds; ++round) {
    const MovieRun one = movieRun(movie, count, 1);
    const MovieRun served = movieRun(movie, count, 0);
    failed += one.failed + served.failed;
    wallOne.push_back(one.wall);
    cpuOne.push_back(one.cpu);
    wallServed.push_back(served.wall);
    cpuServed.push_back(served.cpu);
    std::printf("round %d: one helper a file %.1f ms wall %.1f ms CPU; one helper for all %.1f ms wall %.1f ms CPU\n",
                round + 1, one.wall * 1e3, one.cpu * 1e3, served.wall * 1e3, served.cpu * 1e3);
  }
  std::printf("medians per file: one helper a file %.1f ms wall, %.1f ms CPU; served %.1f ms wall, %.1f ms CPU; "
              "served/one: wall %.2f, CPU %.2f; %d failed\n",
              median(wallOne) * 1e3, median(cpuOne) * 1e3, median(wallServed) * 1e3, median(cpuServed) * 1e3,
              median(wallServed) / median(wallOne), median(cpuServed) / median(cpuOne), failed);
  std::filesystem::remove_all(dir);
  return failed == 0 ? 0 : 1;
}

// N thumbnails of camera raws (the samples' raws in turn) through one
// loader with the converter `converter`; its helpers end (and are
// counted as reaped children) before the CPU time is taken.
MovieRun rawRun(const std::string& converter, const std::vector<std::string>& raws, int count) {
  MovieRun run;
  const double cpuBefore = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
  const auto start = std::chrono::steady_clock::now();
  {
    Image::ImageLoader loader(converter);
    for (int i = 0; i < count; ++i) {
      Image::ImageData picture;
      if (loader.load(raws[static_cast<std::size_t>(i) % raws.size()], FileInf::ftDNG, &picture,
                      Image::ImageLoader::modeThumbnail, {160, 120}) != Image::iprSuccess)
        ++run.failed;
    }
  }
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / count;
  run.cpu = (cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN) - cpuBefore) / count;
  return run;
}

// Raw thumbnails through the kept raw helper (vx5-raw-picture beside the
// build's converter) against the converter run once per file (the loader
// before, and still where no helper can run: a folder with the converter
// alone), in alternating rounds.
int rawBench(int count, int rounds, const std::string& base) {
  const std::filesystem::path dir = std::filesystem::path(base) / ("vx5-raw-thumbnails." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::create_symlink(VX5_VAZARAD_PATH, dir / "VazArad");
  std::vector<std::string> raws;
  for (const char* name : {"DNG.dng", "Nikon.nef", "Panasonic.rw2", "CanonRaw.cr3"})
    raws.push_back(std::string(VX5_SAMPLES_DIR) + "/" + name);
  std::printf("raws: the samples' DNG, NEF, RW2 and CR3 in turn; %d files a round, %d rounds\n", count, rounds);
  std::vector<double> wallOne, cpuOne, wallServed, cpuServed;
  int failed = 0;
  for (int round = 0; round < rounds; ++round) {
    const MovieRun one = rawRun((dir / "VazArad").string(), raws, count);
    const MovieRun served = rawRun(VX5_BIN_DIR "/VazArad", raws, count);
    failed += one.failed + served.failed;
    wallOne.push_back(one.wall);
    cpuOne.push_back(one.cpu);
    wallServed.push_back(served.wall);
    cpuServed.push_back(served.cpu);
    std::printf("round %d: converter a file %.1f ms wall %.1f ms CPU; one helper for all %.1f ms wall %.1f ms CPU\n",
                round + 1, one.wall * 1e3, one.cpu * 1e3, served.wall * 1e3, served.cpu * 1e3);
  }
  std::printf("medians per file: converter a file %.1f ms wall, %.1f ms CPU; helper %.1f ms wall, %.1f ms CPU; "
              "helper/converter: wall %.2f, CPU %.2f; %d failed\n",
              median(wallOne) * 1e3, median(cpuOne) * 1e3, median(wallServed) * 1e3, median(cpuServed) * 1e3,
              median(wallServed) / median(wallOne), median(cpuServed) / median(cpuOne), failed);
  std::filesystem::remove_all(dir);
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 200;
  std::string converter = VX5_VAZARAD_PATH;
  std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  int movies = 0;
  int raws = 0;
  int rounds = 3;
  std::string movie;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--count") count = std::atoi(argv[i + 1]);
    if (option == "--converter") converter = argv[i + 1];
    if (option == "--dir") base = argv[i + 1];
    if (option == "--movies") movies = std::atoi(argv[i + 1]);
    if (option == "--movie") movie = argv[i + 1];
    if (option == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--raws") raws = std::atoi(argv[i + 1]);
  }
  if (raws > 0) {
    Log::globalLevel = 5;
    return rawBench(raws, rounds, base);
  }
  if (movies > 0) {
    Log::globalLevel = 5;
    return movieBench(movies, rounds, movie, base);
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
