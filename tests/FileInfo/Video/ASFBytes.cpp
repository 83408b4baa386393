#include "FileInfo/Video/ASFBytes.h"

namespace ASFBytes {

using FileInf::ASFGUID;
namespace G = FileInf::ASFGUIDs;

namespace {
void putGUID(Data& d, std::size_t at, const ASFGUID& g) {
  if (d.size() < at + 16) d.resize(at + 16, 0);
  std::copy(g.bytes.begin(), g.bytes.end(), d.begin() + static_cast<std::ptrdiff_t>(at));
}
}  // namespace

Data object(const ASFGUID& guid, const Data& body, std::optional<std::uint64_t> size) {
  Data d;
  putGUID(d, 0, guid);
  putLE(d, 16, size.value_or(24 + body.size()), 8);
  d.insert(d.end(), body.begin(), body.end());
  return d;
}

Data header(std::initializer_list<Data> children) {
  Data d;
  putGUID(d, 0, G::headerObject);
  std::uint64_t length = 30;
  for (const Data& c : children) length += c.size();
  putLE(d, 16, length, 8);
  putLE(d, 24, children.size(), 4);
  d.resize(30, 0);
  d[28] = 1;
  d[29] = 2;
  for (const Data& c : children) d.insert(d.end(), c.begin(), c.end());
  return d;
}

Data join(std::initializer_list<Data> parts) {
  Data d;
  for (const Data& p : parts) d.insert(d.end(), p.begin(), p.end());
  return d;
}

Data fileProperties(const FileProperties& p) {
  Data body(80, 0);  // object offsets minus the 24-byte head
  putLE(body, 48 - 24, p.creationDate, 8);
  putLE(body, 64 - 24, p.playDuration, 8);
  putLE(body, 80 - 24, p.preroll, 8);
  putLE(body, 100 - 24, p.maximumBitrate, 4);
  return object(G::filePropertiesObject, body);
}

namespace {
Data streamProperties(const ASFGUID& type, std::uint16_t number, const Data& typeSpecific) {
  Data body(54, 0);
  putGUID(body, 0, type);
  putGUID(body, 16, ASFGUID::fromText("20FB5700-5B55-11CF-A8FD-00805F5C442B"));  // no error correction
  putLE(body, 64 - 24, typeSpecific.size(), 4);
  putLE(body, 72 - 24, number, 2);
  body.insert(body.end(), typeSpecific.begin(), typeSpecific.end());
  return object(G::streamPropertiesObject, body);
}
}  // namespace

Data videoStream(std::uint16_t number, std::uint32_t width, std::uint32_t height, std::uint16_t bitsPerPixel,
                 std::uint32_t hppm, std::uint32_t vppm) {
  Data v(51, 0);
  putLE(v, 0, width, 4);
  putLE(v, 4, height, 4);
  putLE(v, 9, 40, 2);
  putLE(v, 11, 40, 4);
  putLE(v, 15, width, 4);
  putLE(v, 19, height, 4);
  putLE(v, 23, 1, 2);
  putLE(v, 25, bitsPerPixel, 2);
  putLE(v, 35, hppm, 4);
  putLE(v, 39, vppm, 4);
  return streamProperties(G::videoMedia, number, v);
}

Data audioStream(std::uint16_t number, std::uint16_t channels, std::uint32_t averageBytesPerSecond) {
  Data a(18, 0);
  putLE(a, 0, 0x0161, 2);
  putLE(a, 2, channels, 2);
  putLE(a, 4, 44100, 4);
  putLE(a, 8, averageBytesPerSecond, 4);
  putLE(a, 12, 2 * channels, 2);
  putLE(a, 14, 16, 2);
  return streamProperties(G::audioMedia, number, a);
}

Data contentDescription(const std::u16string& title, const std::u16string& author, const std::u16string& copyright,
                        const std::u16string& description) {
  Data body(10, 0);
  Data texts;
  int field = 0;
  for (const std::u16string* s : {&title, &author, &copyright, &description}) {
    const std::size_t length = s->empty() ? 0 : 2 * (s->size() + 1);
    putLE(body, 2 * field++, length, 2);
    if (s->empty()) continue;
    for (char16_t c : *s) putLE(texts, texts.size(), c, 2);
    putLE(texts, texts.size(), 0, 2);
  }
  body.insert(body.end(), texts.begin(), texts.end());
  return object(G::contentDescriptionObject, body);
}

Data streamBitrates(std::initializer_list<std::pair<std::uint16_t, std::uint32_t>> records) {
  Data body;
  putLE(body, 0, records.size(), 2);
  for (const auto& [number, rate] : records) {
    putLE(body, body.size(), number, 2);
    putLE(body, body.size(), rate, 4);
  }
  return object(G::streamBitratePropertiesObject, body);
}

Data dataObject(std::size_t payload) {
  Data body(26 + payload, 0x5A);  // file ID, packet count, reserved, then packets
  return object(G::dataObject, body);
}

Data simpleIndex(std::size_t payload) {
  return object(ASFGUID::fromText("33000890-E5B1-11CF-89F4-00A0C90349CB"), Data(payload, 0x11));
}

}  // namespace ASFBytes
