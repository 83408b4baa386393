#pragma once

// ASF files built object by object for the parser and handler tests.

#include "FileInfo/Video/ASFGUID.h"
#include "TestKit/ByteWriters.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace ASFBytes {

using Data = std::vector<std::uint8_t>;

using TestKit::putLE;

// An object: GUID, size (its real length unless `size` is given), body.
Data object(const FileInf::ASFGUID& guid, const Data& body, std::optional<std::uint64_t> size = {});
// The Header Object with these children, its size their sum plus 30.
Data header(std::initializer_list<Data> children);
Data join(std::initializer_list<Data> parts);

struct FileProperties {
  std::uint64_t creationDate = 0;
  std::uint64_t playDuration = 0;
  std::uint64_t preroll = 0;
  std::uint32_t maximumBitrate = 0;
};
Data fileProperties(const FileProperties& p);
Data videoStream(std::uint16_t number, std::uint32_t width, std::uint32_t height, std::uint16_t bitsPerPixel = 24,
                 std::uint32_t hppm = 0, std::uint32_t vppm = 0);
Data audioStream(std::uint16_t number, std::uint16_t channels, std::uint32_t averageBytesPerSecond);
// Texts as UTF-16LE with a terminating zero unit; an empty text has length 0.
Data contentDescription(const std::u16string& title, const std::u16string& author, const std::u16string& copyright,
                        const std::u16string& description);
Data streamBitrates(std::initializer_list<std::pair<std::uint16_t, std::uint32_t>> records);
Data dataObject(std::size_t payload);
Data simpleIndex(std::size_t payload);

}  // namespace ASFBytes
