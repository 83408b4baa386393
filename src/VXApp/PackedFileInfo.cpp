#include "VXApp/PackedFileInfo.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace VXApp {

namespace {

using FileInf::EFileInfoElement;
using FileInf::FileInformation;

// Values are kept for present elements only (readers test presence first),
// and for what a present derived element is made of.
class PackWriter {
 public:
  explicit PackWriter(const FileInformation* info = nullptr) : FInfo(info) {}
  void varint(std::uint64_t value) {
    while (value >= 0x80) {
      FBytes.push_back(static_cast<std::uint8_t>(value | 0x80));
      value >>= 7;
    }
    FBytes.push_back(static_cast<std::uint8_t>(value));
  }
  void raw(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    FBytes.insert(FBytes.end(), bytes, bytes + size);
  }
  void element(EFileInfoElement element) { FBytes.push_back(static_cast<std::uint8_t>(element)); }
  bool kept(EFileInfoElement e) const {
    using namespace FileInf;
    if (FInfo == nullptr || FInfo->hasElement(e)) return true;
    if ((e == fieWidth || e == fieHeight) && FInfo->hasElement(fieResolution)) return true;
    return (e == fieDeviceBrand || e == fieDeviceModel) && FInfo->hasElement(fieDeviceName);
  }
  void number(EFileInfoElement e, std::uint64_t value) {
    if (value == 0 || !kept(e)) return;
    element(e);
    varint(value);
  }
  void real(EFileInfoElement e, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    if (bits == 0 || !kept(e)) return;
    element(e);
    raw(&bits, sizeof bits);
  }
  void text(EFileInfoElement e, const std::string& value) {
    if (value.empty() || !kept(e)) return;
    element(e);
    varint(value.size());
    raw(value.data(), value.size());
  }
  const std::vector<std::uint8_t>& bytes() const { return FBytes; }

 private:
  const FileInformation* FInfo;
  std::vector<std::uint8_t> FBytes;
};

// Reads what PackWriter wrote; a read past the end gives zeros and stops
// the walk, so a block is never read beyond its length.
class PackReader {
 public:
  PackReader(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
  bool atEnd() const { return FPos >= FSize; }
  std::uint64_t varint() {
    std::uint64_t value = 0;
    for (unsigned shift = 0; shift < 64 && FPos < FSize; shift += 7) {
      const std::uint8_t byte = FData[FPos++];
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    FPos = FSize;
    return value;
  }
  std::uint8_t byte() { return FPos < FSize ? FData[FPos++] : 0; }
  float real() {
    std::uint32_t bits = 0;
    if (FSize - FPos < sizeof bits) {
      FPos = FSize;
      return 0;
    }
    std::memcpy(&bits, FData + FPos, sizeof bits);
    FPos += sizeof bits;
    return std::bit_cast<float>(bits);
  }
  std::string text() {
    const std::uint64_t length = varint();
    if (length > FSize - FPos) {
      FPos = FSize;
      return {};
    }
    std::string value(reinterpret_cast<const char*>(FData + FPos), length);
    FPos += length;
    return value;
  }

 private:
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FPos = 0;
};

constexpr std::size_t presenceBytes = 6;

std::uint64_t zigzag(int value) {
  const auto wide = static_cast<std::int64_t>(value);
  return (static_cast<std::uint64_t>(wide) << 1) ^ static_cast<std::uint64_t>(wide >> 63);
}

int unzigzag(std::uint64_t value) {
  return static_cast<int>(static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1));
}

// The payload past the length's varint; cut to what the block holds.
std::span<const std::uint8_t> payloadOf(std::span<const std::uint8_t> block) {
  std::uint64_t length = 0;
  std::size_t pos = 0;
  for (unsigned shift = 0; shift < 64; shift += 7) {
    if (pos >= block.size()) return {};
    const std::uint8_t byte = block[pos++];
    length |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return block.subspan(pos, static_cast<std::size_t>(std::min<std::uint64_t>(length, block.size() - pos)));
}

// The whole block from its first byte: the length's varint tells its end.
std::span<const std::uint8_t> heapBlock(const std::uint8_t* start) {
  std::uint64_t length = 0;
  std::size_t pos = 0;
  for (unsigned shift = 0; shift < 64; shift += 7) {
    const std::uint8_t byte = start[pos++];
    length |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return {start, pos + static_cast<std::size_t>(length)};
}

}  // namespace

void PackedFileInfo::pack(const FileInformation& info) {
  using namespace FileInf;
  PackWriter out(&info);
  out.varint(info.fileType());
  std::uint8_t presence[presenceBytes] = {};
  for (std::uint32_t e = 0; e < presenceBytes * 8; ++e)
    if (info.hasElement(static_cast<EFileInfoElement>(e))) presence[e / 8] |= static_cast<std::uint8_t>(1u << (e % 8));
  out.raw(presence, sizeof presence);
  out.number(fieFileSize, info.fileSize());
  out.text(fieMisc1, info.misc1());
  out.number(fieEstimatedFileSize, info.estimatedFileSize());
  out.number(fieEncrypted, info.encrypted() ? 1 : 0);
  out.number(fieByteOrder, info.byteOrder());
  out.text(fieDeviceBrand, info.deviceBrand());
  out.text(fieDeviceModel, info.deviceModel());
  out.text(fieOriginalFileName, info.originalFileName());
  out.text(fieTimeStamp, info.timeStamp());
  out.text(fieAuthor, info.author());
  out.text(fieTitle, info.title());
  out.text(fieCopyright, info.copyright());
  out.text(fieDescription, info.description());
  out.text(fieArtist, info.artist());
  out.text(fieAlbum, info.album());
  out.text(fieGenre, info.genre());
  out.number(fieTrackNumber, zigzag(info.trackNumber()));
  out.number(fieWidth, info.width());
  out.number(fieHeight, info.height());
  out.number(fieBitsPerPixel, info.bitsPerPixel());
  out.number(fieHorizontalPixelsPerMeter, info.horizontalPixelsPerMeter());
  out.number(fieVerticalPixelsPerMeter, info.verticalPixelsPerMeter());
  out.number(fieISOSpeedRatings, info.isoSpeedRatings());
  if ((info.exposureTime().numerator != 0 || info.exposureTime().denominator != 0) &&
      out.kept(fieExposureTime)) {
    out.element(fieExposureTime);
    out.varint(info.exposureTime().numerator);
    out.varint(info.exposureTime().denominator);
  }
  out.real(fieFNumber, info.fNumber());
  out.real(fieDuration, info.duration());
  out.number(fieBitRate, info.bitRate());
  out.number(fieVideoChannels, info.videoChannels());
  out.number(fieVideoBitRate, info.videoBitRate());
  out.real(fieVideoFramesPerSecond, info.videoFramesPerSecond());
  out.number(fieAudioChannels, info.audioChannels());
  out.number(fieAudioBitRate, info.audioBitRate());
  out.number(fieAudioFrequency, info.audioFrequency());
  out.number(fieCompressedSize, info.compressedSize());
  out.number(fieUncompressedSize, info.uncompressedSize());
  out.number(fieFileCount, info.fileCount());
  out.number(fieDirectoryCount, info.directoryCount());

  const std::vector<std::uint8_t>& payload = out.bytes();
  PackWriter length;
  length.varint(payload.size());
  // A record like a cleared one keeps no block.
  if (payload.size() == 1 + presenceBytes && info.fileType() == ftUnknown) {
    const FileInformation cleared;
    std::uint8_t clearedPresence[presenceBytes] = {};
    for (std::uint32_t e = 0; e < presenceBytes * 8; ++e)
      if (cleared.hasElement(static_cast<EFileInfoElement>(e)))
        clearedPresence[e / 8] |= static_cast<std::uint8_t>(1u << (e % 8));
    if (std::memcmp(payload.data() + 1, clearedPresence, presenceBytes) == 0) {
      release();
      return;
    }
  }
  auto* block = new std::uint8_t[length.bytes().size() + payload.size()];
  std::memcpy(block, length.bytes().data(), length.bytes().size());
  std::memcpy(block + length.bytes().size(), payload.data(), payload.size());
  release();
  FWord = reinterpret_cast<std::uintptr_t>(block);
}

void PackedFileInfo::release() {
  if (FWord != 0 && !spilled()) delete[] reinterpret_cast<std::uint8_t*>(FWord);
  FWord = 0;
}

void PackedFileInfo::setSpilled(std::uint64_t offset) {
  release();
  FWord = (static_cast<std::uintptr_t>(offset) << 1) | 1;
}

std::span<const std::uint8_t> PackedFileInfo::block() const {
  if (FWord == 0 || spilled()) return {};
  return heapBlock(reinterpret_cast<const std::uint8_t*>(FWord));
}

FileInformation PackedFileInfo::unpack() const { return unpackBlock(block()); }

FileInf::EFileType PackedFileInfo::fileType() const { return fileTypeOfBlock(block()); }

FileInformation PackedFileInfo::unpackBlock(std::span<const std::uint8_t> block) {
  using namespace FileInf;
  FileInformation info;
  const std::span<const std::uint8_t> payload = payloadOf(block);
  if (payload.empty()) return info;
  PackReader in(payload.data(), payload.size());
  info.setFileType(static_cast<EFileType>(in.varint()));
  std::uint8_t presence[presenceBytes];
  for (std::uint8_t& byte : presence) byte = in.byte();
  while (!in.atEnd()) {
    switch (static_cast<EFileInfoElement>(in.byte())) {
      case fieFileSize: info.setFileSize(in.varint()); break;
      case fieMisc1: info.setMisc1(in.text()); break;
      case fieEstimatedFileSize: info.setEstimatedFileSize(in.varint()); break;
      case fieEncrypted: info.setEncrypted(in.varint() != 0); break;
      case fieByteOrder: info.setByteOrder(static_cast<EByteOrder>(in.varint())); break;
      case fieDeviceBrand: info.setDeviceBrand(in.text()); break;
      case fieDeviceModel: info.setDeviceModel(in.text()); break;
      case fieOriginalFileName: info.setOriginalFileName(in.text()); break;
      case fieTimeStamp: info.setTimeStamp(in.text()); break;
      case fieAuthor: info.setAuthor(in.text()); break;
      case fieTitle: info.setTitle(in.text()); break;
      case fieCopyright: info.setCopyright(in.text()); break;
      case fieDescription: info.setDescription(in.text()); break;
      case fieArtist: info.setArtist(in.text()); break;
      case fieAlbum: info.setAlbum(in.text()); break;
      case fieGenre: info.setGenre(in.text()); break;
      case fieTrackNumber: info.setTrackNumber(unzigzag(in.varint())); break;
      case fieWidth: info.setWidth(static_cast<unsigned>(in.varint())); break;
      case fieHeight: info.setHeight(static_cast<unsigned>(in.varint())); break;
      case fieBitsPerPixel: info.setBitsPerPixel(static_cast<unsigned>(in.varint())); break;
      case fieHorizontalPixelsPerMeter: info.setHorizontalPixelsPerMeter(static_cast<unsigned>(in.varint())); break;
      case fieVerticalPixelsPerMeter: info.setVerticalPixelsPerMeter(static_cast<unsigned>(in.varint())); break;
      case fieISOSpeedRatings: info.setISOSpeedRatings(static_cast<unsigned>(in.varint())); break;
      case fieExposureTime: {
        Rational time;
        time.numerator = in.varint();
        time.denominator = in.varint();
        info.setExposureTime(time);
        break;
      }
      case fieFNumber: info.setFNumber(in.real()); break;
      case fieDuration: info.setDuration(in.real()); break;
      case fieBitRate: info.setBitRate(static_cast<unsigned>(in.varint())); break;
      case fieVideoChannels: info.setVideoChannels(static_cast<unsigned>(in.varint())); break;
      case fieVideoBitRate: info.setVideoBitRate(static_cast<unsigned>(in.varint())); break;
      case fieVideoFramesPerSecond: info.setVideoFramesPerSecond(in.real()); break;
      case fieAudioChannels: info.setAudioChannels(static_cast<unsigned>(in.varint())); break;
      case fieAudioBitRate: info.setAudioBitRate(static_cast<unsigned>(in.varint())); break;
      case fieAudioFrequency: info.setAudioFrequency(static_cast<unsigned>(in.varint())); break;
      case fieCompressedSize: info.setCompressedSize(in.varint()); break;
      case fieUncompressedSize: info.setUncompressedSize(in.varint()); break;
      case fieFileCount: info.setFileCount(static_cast<unsigned>(in.varint())); break;
      case fieDirectoryCount: info.setDirectoryCount(static_cast<unsigned>(in.varint())); break;
      default: return info;  // written by no pack: stop rather than guess
    }
  }
  // The setters marked what they set; the record's own flags win, so an
  // element made absent after it was set stays absent.
  for (std::uint32_t e = 0; e < presenceBytes * 8; ++e)
    info.setElementPresent(static_cast<EFileInfoElement>(e), (presence[e / 8] >> (e % 8)) & 1u);
  return info;
}

FileInf::EFileType PackedFileInfo::fileTypeOfBlock(std::span<const std::uint8_t> block) {
  const std::span<const std::uint8_t> payload = payloadOf(block);
  if (payload.empty()) return FileInf::ftUnknown;
  PackReader in(payload.data(), payload.size());
  return static_cast<FileInf::EFileType>(in.varint());
}

}  // namespace VXApp
