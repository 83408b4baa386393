// Real Windows Media and Flash files cut short or with bytes changed, and ASF
// objects with hostile sizes: every parse ends with a result and a size inside
// the data, never a crash, a hang or a read outside the view (run this binary
// under the sanitizer build too).

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "FileInfo/Video/ASFBytes.h"
#include "FileInfo/Video/ASFParser.h"
#include "FileInfo/Video/FileTypeASF.h"
#include "FileInfo/Video/FileTypeSWF.h"
#include "FileInfo/Video/SWFParser.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace DamagedASFSWFTestFile {

using namespace FileInf;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> inputs() {
  std::vector<Bytes> all;
  for (const char* name : {"ASF.wmv", "Flash.swf"}) all.push_back(TestKit::readFileBytes(TestKit::samplePath(name)));
  for (const char* name : {"asf/video.wmv", "asf/audio.wma", "swf/plain.swf", "swf/compressed.swf",
                           "swf/small-compressed.swf"})
    all.push_back(TestKit::readFileBytes(TestKit::fixturePath(name)));
  return all;
}

template <typename P>
void run(Utils::DataView& view, std::uint32_t flags) {
  P parser(view, 0, ~std::uint64_t{0});
  const ParseResult result = parser.parse(flags);
  // ASF measures inside the data; a plain SWF's size is its header's word.
  if (succeeded(result) && std::is_same_v<P, ASFParser>) {
    EXPECT_LE(parser.fileSize(), view.byteSize());
  }
}

void exercise(const Bytes& bytes) {
  ASSERT_NE(getFileInformation(bytes.data(), bytes.size()), nullptr);
  HandlerTestKit::analyzeBytes(&FileTypeASF::create, bytes);
  HandlerTestKit::analyzeBytes(&FileTypeSWF::create, bytes);
  Utils::MemoryDataView view(bytes);
  for (std::uint32_t flags : {7u, 6u, 4u}) {
    run<ASFParser>(view, flags);
    run<SWFParser>(view, flags);
  }
}

}  // namespace

TEST(DamagedASFSWFTest, CutAtManyOffsets) {
  for (const Bytes& bytes : inputs()) {
    std::vector<std::size_t> cuts = {0, 1, 3, 8, 9, 16, 24, 29, 30, 31, 54, 100, 511, 512, 513};
    for (std::size_t k = 1; k < 32; ++k) cuts.push_back(bytes.size() * k / 32);
    for (std::size_t back : {600, 100, 24, 5, 4, 1}) cuts.push_back(bytes.size() - std::min(back, bytes.size()));
    for (std::size_t cut : cuts) {
      if (cut > bytes.size()) continue;
      SCOPED_TRACE(cut);
      exercise(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
      if (HasFatalFailure()) return;
    }
  }
}

// Every byte of the first 600 (headers, first objects, the RECT and the start
// of a zlib stream) and of the last 100 (indexes, checksums); in a compressed
// Flash file, whose every parse inflates it byte by byte, every fourth.
TEST(DamagedASFSWFTest, HeadAndTailBytesChanged) {
  for (const Bytes& bytes : inputs()) {
    const std::size_t step = bytes[0] == 'C' ? 4 : 1;
    std::vector<std::size_t> positions;
    for (std::size_t at = 0; at < std::min<std::size_t>(bytes.size(), 600); at += step) positions.push_back(at);
    for (std::size_t at = bytes.size() > 100 ? bytes.size() - 100 : 0; at < bytes.size(); at += step)
      positions.push_back(at);
    for (std::size_t at : positions) {
      for (std::uint8_t mask : {0xFF, 0x01}) {
        Bytes damaged = bytes;
        damaged[at] ^= mask;
        exercise(damaged);
        if (HasFatalFailure()) {
          ADD_FAILURE() << "byte " << at << " ^ " << int(mask);
          return;
        }
      }
    }
  }
}

// Every object size of the real WMV set to 0, 23, 2^63 and 2^64 - 1 in turn.
TEST(DamagedASFSWFTest, HostileObjectSizes) {
  const Bytes movie = TestKit::readFileBytes(TestKit::fixturePath("asf/video.wmv"));
  const std::size_t sizeFields[] = {16, 30 + 16, 0x86 + 16, 0x122 + 16, 0x19e + 16, 0x2a6 + 16, 0x32b + 16,
                                    0x39d + 16, 0x417 + 16, 0x1d49 + 16};
  for (std::size_t field : sizeFields) {
    for (std::uint64_t size : {0ull, 23ull, 1ull << 63, ~0ull}) {
      SCOPED_TRACE(testing::Message() << "size field at " << field << " = " << size);
      Bytes damaged = movie;
      ASFBytes::putLE(damaged, field, size, 8);
      exercise(damaged);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace DamagedASFSWFTestFile
