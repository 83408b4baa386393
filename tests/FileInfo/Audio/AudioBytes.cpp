#include "FileInfo/Audio/AudioBytes.h"

#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace AudioBytes {

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes zeros(std::size_t n) { return Bytes(n, 0); }

Bytes Mp3Header::bytes() const {
  return {0xFF, static_cast<std::uint8_t>(0xE0 | version << 3 | layer << 1 | (crc ? 0 : 1)),
          static_cast<std::uint8_t>(bitrate << 4 | sampling << 2 | padding << 1),
          static_cast<std::uint8_t>(channelMode << 6 | modeExtension << 4 | emphasis)};
}

Bytes frames(const Mp3Header& header, std::size_t count, std::size_t length) {
  Bytes out;
  Bytes one = header.bytes();
  one.resize(length, 0);
  for (std::size_t i = 0; i < count; ++i) out.insert(out.end(), one.begin(), one.end());
  return out;
}

Bytes AdtsHeader::bytes(unsigned frameLength) const {
  return {0xFF, static_cast<std::uint8_t>(0xF1 | layer << 1),
          static_cast<std::uint8_t>(profile << 6 | samplingIndex << 2 | channels >> 2),
          static_cast<std::uint8_t>((channels & 3) << 6 | (frameLength >> 11 & 3)),
          static_cast<std::uint8_t>(frameLength >> 3), static_cast<std::uint8_t>((frameLength & 7) << 5 | 0x1F),
          0xFC};
}

Bytes adtsFrames(const AdtsHeader& header, std::size_t count, unsigned frameLength) {
  Bytes out;
  Bytes one = header.bytes(frameLength);
  one.resize(frameLength, 0);
  for (std::size_t i = 0; i < count; ++i) out.insert(out.end(), one.begin(), one.end());
  return out;
}

Bytes ac3Frame(unsigned fscod, unsigned frmsizecod, unsigned bsid, std::size_t length) {
  Bytes f{0x0B, 0x77, 0x12, 0x34, static_cast<std::uint8_t>(fscod << 6 | frmsizecod),
          static_cast<std::uint8_t>(bsid << 3)};
  f.resize(length, 0);
  return f;
}

std::uint32_t synchsafe(std::uint32_t v) {
  return (v & 0x7F) | (v >> 7 & 0x7F) << 8 | (v >> 14 & 0x7F) << 16 | (v >> 21 & 0x7F) << 24;
}

namespace {
using TestKit::be32;

}  // namespace

Bytes id3v2(unsigned major, unsigned revision, unsigned flags, const Bytes& body, bool synchsafeSize) {
  const auto size = static_cast<std::uint32_t>(body.size());
  return Bytes{'I', 'D', '3', static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(revision),
               static_cast<std::uint8_t>(flags)} +
         be32(synchsafeSize ? synchsafe(size) : size) + body;
}

Bytes frame(const std::string& id, const Bytes& data, bool synchsafeSize) {
  const auto size = static_cast<std::uint32_t>(data.size());
  return text(id) + be32(synchsafeSize ? synchsafe(size) : size) + Bytes{0, 0} + data;
}

Bytes frame22(const std::string& id, const Bytes& data) {
  const auto n = data.size();
  return text(id) + Bytes{static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
                          static_cast<std::uint8_t>(n)} +
         data;
}

Bytes id3v1(const std::string& title, const std::string& artist, const std::string& album, std::uint8_t genre) {
  Bytes t = text("TAG");
  t.resize(128, 0);
  std::copy(title.begin(), title.end(), t.begin() + 3);
  std::copy(artist.begin(), artist.end(), t.begin() + 33);
  std::copy(album.begin(), album.end(), t.begin() + 63);
  t[127] = genre;
  return t;
}

Facts ffprobeFacts(const std::string& table) {
  const std::string path = TestKit::fixturePath("audio/" + table);
  std::ifstream in(path);
  EXPECT_TRUE(in) << "missing fixture " << path;
  Facts facts;
  std::string line;
  std::vector<std::string> columns;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream cellsIn(line);
    std::string cell;
    while (std::getline(cellsIn, cell, '\t')) cells.push_back(cell);
    if (columns.empty()) {
      columns = cells;
      continue;
    }
    for (std::size_t i = 1; i < cells.size() && i < columns.size(); ++i) facts[cells[0]][columns[i]] = cells[i];
  }
  return facts;
}

std::vector<std::uint8_t> fixture(const std::string& name) {
  return TestKit::readFileBytes(TestKit::fixturePath("audio/" + name));
}

}  // namespace AudioBytes
