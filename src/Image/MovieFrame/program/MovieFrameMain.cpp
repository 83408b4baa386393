// vx5-movie-frame [-s SIDE] [--heif] FILE
// vx5-movie-frame --serve [--heif]
// Writes one picture of the movie FILE to standard output as a binary PPM
// ("P6", width and height, "255", then the RGB rows, top row first), fitted
// into a square of SIDE pixels (16 to 4096, 2048 when not given). The picture
// loader runs it as a child process, killed when it takes too long, so that
// a damaged or hostile movie can crash or hang only this process. With
// --heif, FILE is a HEIF or AVIF picture, decoded by libheif instead of
// FFmpeg: its primary picture (whose codecs start worker threads of their
// own, so the confinement lets threads of this process through).
// With --serve, the process confines itself at once and then serves one
// request after another from standard input (the pipe protocol of
// Image/FrameProtocol.h: a file's head and tail in, a PPM or the reason out)
// until its input ends, so that a scan starts one helper instead of one per
// file. A request that breaks the protocol ends it with status 2.
// Exit status: 0 with a picture; 1 when the file holds none that can be read
// (the reason on standard error); 2 for a wrong call or a file that cannot be
// opened; 3 when the process could not be confined.

#include "Image/MovieFrame/FrameGrabber.h"
#include "Image/MovieFrame/HeifPicture.h"
#include "Image/MovieFrame/MovieSource.h"
#include "Image/MovieFrame/Confinement.h"
#include "Image/MovieFrame/HelperPipe.h"
#include "Image/FrameProtocol.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps the process on the first processor it may run on. libheif's AV1
// decoder starts a thread for each processor it sees: a picture needs one,
// the others stay with the scan, and the address-space limit is not spent on
// thread stacks on a machine of many cores.
void keepToOneProcessor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    (void)::sched_setaffinity(0, sizeof one, &one);
    return;
  }
}

int usage() {
  std::fputs("usage: vx5-movie-frame [-s SIDE] [--heif] FILE\n       vx5-movie-frame --serve [--heif]\n", stderr);
  return 2;
}

int serve(bool heif) {
  namespace FP = Image::FrameProtocol;
  using namespace Image::MovieFrame;
  if (heif) keepToOneProcessor();
  if (!confineProcess(heif ? EThreads::Allowed : EThreads::None)) {
    std::fprintf(stderr, "vx5-movie-frame: cannot confine the process: %s\n", std::strerror(errno));
    return 3;
  }
  std::vector<std::uint8_t> head;
  std::vector<std::uint8_t> tail;
  for (;;) {
    std::uint8_t header[FP::requestHeaderBytes];
    // The end of the input before a request: the loader is done with us.
    if (!readAll(header, 1)) return 0;
    FP::Request request;
    if (!readAll(header + 1, sizeof header - 1) || !FP::decodeRequest(header, request)) {
      std::fputs("vx5-movie-frame: not a request\n", stderr);
      return 2;
    }
    head.resize(request.headBytes);
    tail.resize(request.tailBytes);
    if (!readAll(head.data(), head.size()) || !readAll(tail.data(), tail.size())) {
      std::fputs("vx5-movie-frame: request cut short\n", stderr);
      return 2;
    }
    PiecesMovieSource source(static_cast<std::int64_t>(request.fileSize), head, tail);
    GrabLimits limits;
    limits.maxSide = request.side;
    Frame frame;
    const EGrabResult result = heif ? grabHeifPicture(source, limits, frame) : grabFrame(source, limits, frame);
    bool written = false;
    if (result == EGrabResult::Grabbed) {
      const std::string ppm = "P6\n" + std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n255\n";
      written = Image::MovieFrame::writeAnswer(FP::statusPicture, ppm.data(), ppm.size(),
                                                frame.rgb.data(), frame.rgb.size());
    } else {
      const char* reason = grabResultText(result);
      written = Image::MovieFrame::writeAnswer(FP::statusNoPicture, reason, std::strlen(reason), nullptr, 0);
    }
    if (!written) return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace Image::MovieFrame;
  if (argc >= 2 && std::strcmp(argv[1], "--serve") == 0) {
    if (argc == 2) return serve(false);
    if (argc == 3 && std::strcmp(argv[2], "--heif") == 0) return serve(true);
    return usage();
  }
  GrabLimits limits;
  int next = 1;
  if (argc >= next + 3 && std::strcmp(argv[next], "-s") == 0) {
    char* end = nullptr;
    const long side = std::strtol(argv[next + 1], &end, 10);
    if (*argv[next + 1] == '\0' || *end != '\0' || side < 16 || side > 4096) return usage();
    limits.maxSide = static_cast<std::uint32_t>(side);
    next += 2;
  }
  bool heif = false;
  if (argc >= next + 2 && std::strcmp(argv[next], "--heif") == 0) {
    heif = true;
    next += 1;
  }
  if (argc != next + 1) return usage();

  const int fd = ::open(argv[next], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "vx5-movie-frame: cannot open %s: %s\n", argv[next], std::strerror(errno));
    return 2;
  }
  if (heif) keepToOneProcessor();
  if (!confineProcess(heif ? EThreads::Allowed : EThreads::None)) {
    std::fprintf(stderr, "vx5-movie-frame: cannot confine the process: %s\n", std::strerror(errno));
    return 3;
  }
  FileMovieSource source(fd);
  Frame frame;
  const EGrabResult result = heif ? grabHeifPicture(source, limits, frame) : grabFrame(source, limits, frame);
  if (result != EGrabResult::Grabbed) {
    std::fprintf(stderr, "vx5-movie-frame: %s\n", grabResultText(result));
    return 1;
  }
  const std::string header = "P6\n" + std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n255\n";
  if (!Image::MovieFrame::writeAll(1, header.data(), header.size()) ||
      !Image::MovieFrame::writeAll(1, frame.rgb.data(), frame.rgb.size()))
    return 1;
  return 0;
}
