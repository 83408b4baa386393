#include "Foundation/ZLibCompressor.h"
#include "Foundation/ZLibDecompressor.h"

#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace ZLibCompressionTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;
using ErrorCodes::resInternalError;
using ErrorCodes::resInvalidParameter;
using ErrorCodes::resOK;

// A zlib stream (RFC 1950) made by zlib itself.
Bytes zlibCompress(const Bytes& data) {
  uLongf size = compressBound(data.size());
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), 6), Z_OK);
  out.resize(size);
  return out;
}

// Inflates with the gzip wrapper, as far as the data goes (a sync-flushed
// prefix is enough). streamEnd tells whether the member was complete.
Bytes gunzip(const Bytes& gz, bool* streamEnd = nullptr) {
  z_stream s{};
  EXPECT_EQ(inflateInit2(&s, 31), Z_OK);
  Bytes out;
  s.next_in = const_cast<Bytef*>(gz.data());
  s.avail_in = static_cast<uInt>(gz.size());
  int code = Z_OK;
  while (code == Z_OK) {
    std::uint8_t chunk[1000];
    s.next_out = chunk;
    s.avail_out = sizeof chunk;
    code = inflate(&s, Z_SYNC_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - s.avail_out));
    if (s.avail_in == 0 && s.avail_out != 0) break;
  }
  if (streamEnd != nullptr) *streamEnd = code == Z_STREAM_END;
  inflateEnd(&s);
  return out;
}

template <typename Stream>
Bytes readAll(Stream& stream) {
  Bytes out(stream.available());
  std::uint32_t count = 0;
  EXPECT_EQ(stream.read(out.data(), static_cast<std::uint32_t>(out.size()), count), resOK);
  EXPECT_EQ(count, out.size());
  return out;
}

// The IDAT payload of a real PNG: a zlib stream nobody here wrote.
Bytes pngImageData(const Bytes& png) {
  Bytes idat;
  std::size_t pos = 8;
  while (pos + 12 <= png.size()) {
    const std::uint32_t length = (png[pos] << 24) | (png[pos + 1] << 16) | (png[pos + 2] << 8) | png[pos + 3];
    if (length > png.size() - pos - 12) break;
    if (std::equal(png.begin() + pos + 4, png.begin() + pos + 8, "IDAT"))
      idat.insert(idat.end(), png.begin() + pos + 8, png.begin() + pos + 8 + length);
    pos += 12 + length;
  }
  return idat;
}

TEST(ZLibDecompressorTest, DecodesTheImageDataOfARealPng) {
  const Bytes stream = pngImageData(TestKit::readFileBytes(TestKit::samplePath("PNG.png")));
  ASSERT_FALSE(stream.empty());
  Bytes expected(1 << 16);
  uLongf expectedSize = expected.size();
  ASSERT_EQ(uncompress(expected.data(), &expectedSize, stream.data(), stream.size()), Z_OK);
  expected.resize(expectedSize);

  Compress::ZLibDecompressor d;
  ASSERT_EQ(d.write(stream.data(), static_cast<std::uint32_t>(stream.size())), resOK);
  EXPECT_EQ(readAll(d), expected);
}

// Everything the input so far allows: a reference inflater fed the same pieces
// with output room to spare.
class ReferenceInflater {
public:
  ReferenceInflater() { EXPECT_EQ(inflateInit(&FStream), Z_OK); }
  ~ReferenceInflater() { inflateEnd(&FStream); }
  std::size_t feed(const std::uint8_t* data, std::size_t length) {
    FStream.next_in = const_cast<Bytef*>(data);
    FStream.avail_in = static_cast<uInt>(length);
    do {
      std::uint8_t chunk[1 << 16];
      FStream.next_out = chunk;
      FStream.avail_out = sizeof chunk;
      inflate(&FStream, Z_SYNC_FLUSH);
      FTotal += sizeof chunk - FStream.avail_out;
    } while (FStream.avail_out == 0);
    return FTotal;
  }

private:
  z_stream FStream{};
  std::size_t FTotal = 0;
};

TEST(ZLibDecompressorTest, EachWriteYieldsEverythingItsInputAllows) {
  // Long matches make zlib produce far more than it reads, so output can still
  // be held inside zlib when a piece of input is used up.
  Bytes data;
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  for (int i = 0; i < 40; ++i) {
    data.insert(data.end(), jpeg.begin(), jpeg.end());
    data.insert(data.end(), 5000 + i * 97, static_cast<std::uint8_t>(i));
  }
  const Bytes stream = zlibCompress(data);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{29},
                                  std::size_t{256}, std::size_t{4099}, stream.size()}) {
    SCOPED_TRACE(piece);
    Compress::ZLibDecompressor d;
    ReferenceInflater reference;
    Bytes collected;
    for (std::size_t pos = 0; pos < stream.size(); pos += piece) {
      const std::size_t n = std::min(piece, stream.size() - pos);
      ASSERT_EQ(d.write(&stream[pos], static_cast<std::uint32_t>(n)), resOK);
      const Bytes part = readAll(d);
      collected.insert(collected.end(), part.begin(), part.end());
      ASSERT_EQ(collected.size(), reference.feed(&stream[pos], n)) << "after input byte " << pos + n;
    }
    EXPECT_EQ(collected, data);
  }
}

TEST(ZLibDecompressorTest, BytesAfterTheStreamStayUnused) {
  Bytes stream = zlibCompress({'a', 'b', 'c'});
  const std::size_t streamLength = stream.size();
  stream.insert(stream.end(), {'x', 'y', 'z'});
  Compress::ZLibDecompressor d;
  // All but the checksum's last byte: the end is not reached yet.
  EXPECT_EQ(d.write(stream.data(), static_cast<std::uint32_t>(streamLength - 1)), resOK);
  EXPECT_FALSE(d.streamEnded());
  EXPECT_EQ(d.pendingInput(), 0u);
  EXPECT_EQ(d.write(stream.data() + streamLength - 1, 4), resOK);
  EXPECT_EQ(d.decompress(), resOK);
  EXPECT_EQ(d.finish(), resOK);
  EXPECT_TRUE(d.streamEnded());
  EXPECT_EQ(d.pendingInput(), 3u);
  EXPECT_EQ(readAll(d), (Bytes{'a', 'b', 'c'}));
}

TEST(ZLibDecompressorTest, ReadSkipAndZeroLengthWrite) {
  const Bytes text{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  const Bytes stream = zlibCompress(text);
  Compress::ZLibDecompressor d;
  EXPECT_EQ(d.write(nullptr, 0), resOK);
  std::uint8_t buffer[64];
  std::uint32_t count = 99;
  EXPECT_EQ(d.read(buffer, sizeof buffer, count), resOK);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(d.write(stream.data(), static_cast<std::uint32_t>(stream.size())), resOK);
  EXPECT_EQ(d.skip(3), resOK);
  EXPECT_EQ(d.read(buffer, 2, count), resOK);
  EXPECT_EQ(Bytes(buffer, buffer + count), (Bytes{'3', '4'}));
  EXPECT_EQ(d.read(buffer, sizeof buffer, count), resOK);  // more asked than held
  EXPECT_EQ(Bytes(buffer, buffer + count), (Bytes{'5', '6', '7', '8', '9'}));
}

TEST(ZLibDecompressorTest, RejectsGzipAndDamagedStreamsForGood) {
  struct Case {
    const char* FName;
    Bytes FStream;
  };
  Bytes damaged = zlibCompress(Bytes(5000, 'q'));
  damaged[damaged.size() - 2] ^= 0x40;  // the Adler-32 trailer no longer fits
  const std::vector<Case> cases{
      {"RealGzipFile", TestKit::readFileBytes(TestKit::samplePath("ZIP.gz"))},
      {"DamagedChecksum", damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    Compress::ZLibDecompressor d;
    EXPECT_EQ(d.write(c.FStream.data(), static_cast<std::uint32_t>(c.FStream.size())), resInvalidParameter);
    const std::uint32_t left = d.available();  // output made before the failure stays counted
    std::uint8_t buffer[16];
    std::uint32_t count = 7;
    EXPECT_EQ(d.read(buffer, sizeof buffer, count), resInternalError);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(d.write(c.FStream.data(), 1), resInternalError);
    EXPECT_EQ(d.decompress(), resInternalError);
    EXPECT_EQ(d.skip(left), resOK);
    EXPECT_EQ(d.available(), 0u);
  }
}

TEST(ZLibCompressorTest, FinishedOutputIsOneGzipMemberOfTheInput) {
  const Bytes input = TestKit::readFileBytes(TestKit::samplePath("PDF.pdf"));
  Compress::ZLibCompressor c;
  // Pieces of odd sizes, with zero-length writes between them.
  for (std::size_t pos = 0, step = 1; pos < input.size(); pos += step, step = step * 3 + 1) {
    const std::size_t n = std::min(step, input.size() - pos);
    ASSERT_EQ(c.write(&input[pos], static_cast<std::uint32_t>(n)), resOK);
    ASSERT_EQ(c.write(nullptr, 0), resOK);
  }
  ASSERT_EQ(c.finish(), resOK);
  const Bytes gz = readAll(c);
  ASSERT_GE(gz.size(), 18u);
  EXPECT_EQ(gz[0], 0x1f);
  EXPECT_EQ(gz[1], 0x8b);
  bool complete = false;
  EXPECT_EQ(gunzip(gz, &complete), input);
  EXPECT_TRUE(complete);
}

TEST(ZLibCompressorTest, FlushMakesEverythingWrittenSoFarDecodable) {
  const Bytes first(3000, 'a');
  const Bytes second{'t', 'a', 'i', 'l'};
  Compress::ZLibCompressor c;
  ASSERT_EQ(c.write(first.data(), static_cast<std::uint32_t>(first.size())), resOK);
  ASSERT_EQ(c.flush(), resOK);
  Bytes gz = readAll(c);
  bool complete = true;
  EXPECT_EQ(gunzip(gz, &complete), first);
  EXPECT_FALSE(complete);

  ASSERT_EQ(c.write(second.data(), static_cast<std::uint32_t>(second.size())), resOK);
  ASSERT_EQ(c.finish(), resOK);
  const Bytes rest = readAll(c);
  gz.insert(gz.end(), rest.begin(), rest.end());
  Bytes both = first;
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(gunzip(gz, &complete), both);
  EXPECT_TRUE(complete);
}

TEST(ZLibCompressorTest, WriteAfterFinishFailsAndLeavesTheObjectUnusable) {
  const std::uint8_t byte = 'x';
  Compress::ZLibCompressor c;
  ASSERT_EQ(c.finish(), resOK);
  EXPECT_GT(c.available(), 0u);
  EXPECT_EQ(c.write(&byte, 1), resInternalError);
  EXPECT_EQ(c.available(), 0u);
  std::uint32_t count = 5;
  std::uint8_t buffer[4];
  EXPECT_EQ(c.read(buffer, sizeof buffer, count), resInternalError);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(c.flush(), resInternalError);
  EXPECT_EQ(c.finish(), resInternalError);
}

}  // namespace

}  // namespace ZLibCompressionTestFile
