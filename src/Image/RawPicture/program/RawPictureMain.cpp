// vx5-raw-picture --serve
// Decodes one camera raw after another from standard input (the pipe
// protocol of Image/RawProtocol.h: a file's bytes in, a binary PPM of its
// half-size picture or the reason out) until its input ends, so that a scan
// starts one raw helper instead of a converter per file. The picture loader
// runs it as a child process, killed when a file takes too long, so that a
// damaged or hostile raw can crash or hang only this process; it confines
// itself before it reads a byte. A request that breaks the protocol ends it
// with status 2.
// Exit status: 0 at the end of its input; 1 when its answer could not be
// written; 2 for a wrong call or request; 3 when the process could not be
// confined.

#include "Image/MovieFrame/Confinement.h"
#include "Image/MovieFrame/HelperPipe.h"
#include "Image/RawPicture/RawDecoder.h"
#include "Image/RawProtocol.h"

#include <malloc.h>
#include <omp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int serve() {
  namespace FP = Image::FrameProtocol;
  namespace RP = Image::RawProtocol;
  using namespace Image::RawPicture;
  // One thread: thumbnails come many at a time while a scan runs, and the
  // confinement lets no thread start (a half-size decode interpolates nothing,
  // so more threads would gain little).
  omp_set_num_threads(1);
  // Every block the heap hands out comes zeroed, as in a process that has
  // just started: LibRaw reads past the bytes of a cut-short raw into buffers
  // it never filled, and a converter run per file saw zeros there. Without
  // this a damaged raw's picture would depend on the files decoded before it.
  ::mallopt(M_PERTURB, 0xFF);
  if (!Image::MovieFrame::confineProcess(Image::MovieFrame::EThreads::None, RP::helperCpuLimitSeconds)) {
    std::fprintf(stderr, "vx5-raw-picture: cannot confine the process: %s\n", std::strerror(errno));
    return 3;
  }
  std::vector<std::uint8_t> bytes;
  RawPicture picture;
  for (;;) {
    std::uint8_t header[RP::requestHeaderBytes];
    // The end of the input before a request: the loader is done with us.
    if (!Image::MovieFrame::readAll(header, 1)) return 0;
    std::uint64_t size = 0;
    if (!Image::MovieFrame::readAll(header + 1, sizeof header - 1) || !RP::decodeRequest(header, size)) {
      std::fputs("vx5-raw-picture: not a request\n", stderr);
      return 2;
    }
    bytes.resize(size);
    if (!Image::MovieFrame::readAll(bytes.data(), bytes.size())) {
      std::fputs("vx5-raw-picture: request cut short\n", stderr);
      return 2;
    }
    const ERawResult result = decodeRaw(bytes, Image::maxConverterBytes, picture);
    // The next file may be smaller: this one's bytes are not kept.
    std::vector<std::uint8_t>().swap(bytes);
    bool written = false;
    if (result == ERawResult::Decoded) {
      const std::string ppm =
          "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
      written = Image::MovieFrame::writeAnswer(FP::statusPicture, ppm.data(), ppm.size(),
                                                picture.rgb.data(), picture.rgb.size());
    } else {
      const char* reason = rawResultText(result);
      written = Image::MovieFrame::writeAnswer(FP::statusNoPicture, reason, std::strlen(reason), nullptr, 0);
    }
    picture = RawPicture();
    if (!written) return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--serve") == 0) return serve();
  std::fputs("usage: vx5-raw-picture --serve\n", stderr);
  return 2;
}
