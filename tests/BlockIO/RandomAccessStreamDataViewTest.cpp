#include "BlockIO/RandomAccessStreamDataView.h"
#include "BlockIO/PointerRandomAccessStream.h"
#include "BlockIO/SubsetDataView.h"

#include <gtest/gtest.h>

#include <vector>

namespace RandomAccessStreamDataViewTestFile {

using Utils::PointerRandomAccessStream;
using Utils::RandomAccessStreamDataView;

namespace {

std::vector<std::uint8_t> nonZero(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i % 253 + 1);
  return bytes;
}

std::vector<std::uint8_t> read(Utils::DataView& view, std::uint64_t offset, std::uint32_t length) {
  const std::uint8_t* p = view.data(offset, length);
  if (!p) return {};
  return {p, p + length};
}

// A stream that stops delivering bytes at a given offset (a file cut short
// while it is being read, a failing medium).
class FailingStream : public PointerRandomAccessStream {
 public:
  FailingStream(const std::vector<std::uint8_t>& bytes, std::uint64_t failFrom)
      : PointerRandomAccessStream(bytes.data(), bytes.size()), FFailFrom(failFrom) {}
  std::uint32_t read(void* buffer, std::uint32_t length) override {
    const std::uint64_t pos = static_cast<std::uint64_t>(position());
    if (pos >= FFailFrom) return 0;
    if (pos + length > FFailFrom) length = static_cast<std::uint32_t>(FFailFrom - pos);
    return PointerRandomAccessStream::read(buffer, length);
  }
  std::uint64_t FFailFrom;
};

}  // namespace

TEST(RandomAccessStreamDataViewTest, ShortFileIsPaddedToWholeUnits) {
  const auto bytes = nonZero(1000);
  PointerRandomAccessStream stream(bytes.data(), bytes.size());
  RandomAccessStreamDataView view(stream, 512);
  EXPECT_EQ(view.blockCount(), 2u);
  EXPECT_EQ(view.byteSize(), 1024u);
  EXPECT_EQ(view.segmentLength(), 1024u);
  EXPECT_EQ(read(view, 1000, 24), std::vector<std::uint8_t>(24, 0));
  EXPECT_EQ(read(view, 990, 10), std::vector<std::uint8_t>(bytes.begin() + 990, bytes.end()));
  EXPECT_EQ(view.data(1000, 25), nullptr);
  EXPECT_EQ(view.data(1024, 1), nullptr);

  // A subset of [100, 1024) reaches 100 bytes past this view's end.
  Utils::SubsetDataView subset(view, 100, 1024);
  EXPECT_EQ(read(subset, 924, 100), std::vector<std::uint8_t>(100, 0));
  std::vector<std::uint8_t> expected(bytes.begin() + 980, bytes.end());
  expected.resize(100, 0);
  EXPECT_EQ(read(subset, 880, 100), expected);
}

TEST(RandomAccessStreamDataViewTest, RequestsMustFitTheWindowFromTheirUnit) {
  const auto bytes = nonZero(3 << 20);
  PointerRandomAccessStream stream(bytes.data(), bytes.size());
  RandomAccessStreamDataView view(stream, 512);
  EXPECT_EQ(view.segmentLength(), 524288u);
  EXPECT_EQ(view.segmentBegin(524288 + 5), 524288);
  EXPECT_EQ(read(view, 512, 1u << 20), std::vector<std::uint8_t>(bytes.begin() + 512, bytes.begin() + 512 + (1 << 20)));
  EXPECT_EQ(view.data(513, 1u << 20), nullptr);        // does not start on a unit
  EXPECT_EQ(view.data(0, (1u << 20) + 1), nullptr);    // longer than the window
  EXPECT_EQ(read(view, (3u << 20) - 4, 4), std::vector<std::uint8_t>(bytes.end() - 4, bytes.end()));
  EXPECT_EQ(view.data(~std::uint64_t{0} - 1, 4), nullptr);
}

TEST(RandomAccessStreamDataViewTest, LeadingAndTrailingZeroUnits) {
  const auto bytes = nonZero(700);
  PointerRandomAccessStream stream(bytes.data(), bytes.size());
  RandomAccessStreamDataView view(stream, 256, 2, 1);
  // 2 zero units, 3 data units (700 bytes + 68 zeros), 1 zero unit.
  EXPECT_EQ(view.blockCount(), 6u);
  EXPECT_EQ(read(view, 0, 512), std::vector<std::uint8_t>(512, 0));
  EXPECT_EQ(read(view, 512, 700), bytes);
  EXPECT_EQ(read(view, 1212, 324), std::vector<std::uint8_t>(324, 0));
}

TEST(RandomAccessStreamDataViewTest, AFailedFillServesNothingLater) {
  const auto bytes = nonZero(8192);
  FailingStream stream(bytes, 4096);
  RandomAccessStreamDataView view(stream, 512);
  EXPECT_EQ(view.data(0, 16), nullptr);  // the window's later units get no bytes
  EXPECT_EQ(view.data(16, 16), nullptr);  // not served from the half-filled window
  stream.FFailFrom = 8192;
  EXPECT_EQ(read(view, 16, 16), std::vector<std::uint8_t>(bytes.begin() + 16, bytes.begin() + 32));
}

}  // namespace RandomAccessStreamDataViewTestFile
