#include "FileInfo/Video/ASFParser.h"

#include "BlockIO/DataAccessError.h"
#include "FileInfo/Video/ASFRecords.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/UnicodeConversion.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <limits>

namespace FileInf {

namespace {

// The text of `length` bytes of UTF-16LE at `position`, up to its first zero unit.
std::string readUTF16Text(Utils::DataView& view, std::uint64_t position, std::uint32_t length) {
  const std::uint8_t* bytes = view.atp<std::uint8_t>(position, length);
  std::u16string units;
  for (std::uint32_t i = 0; i + 1 < length; i += 2) {
    const char16_t unit = Utils::loadLE16(bytes + i);
    if (unit == 0) break;
    units.push_back(unit);
  }
  return Utils::utf16ToUtf8(units);
}

}  // namespace

ASFParser::~ASFParser() = default;

bool ASFParser::isKnownGUID(const ASFGUID& guid) {
  for (const ASFGUID& known : knownASFGUIDs) {
    if (known.isEmpty()) break;
    if (known == guid) return true;
  }
  return false;
}

bool ASFParser::isWalkedObject(const ASFGUID& guid) {
  // A Header Object is no child of a header nor an object behind one: it
  // begins the next file, which a walk must not take as part of this one.
  return isKnownGUID(guid) && !(guid == ASFGUIDs::headerObject);
}

void ASFParser::reset() {
  FTitle.clear();
  FAuthor.clear();
  FCopyright.clear();
  FDescription.clear();
  FVideoStreams.clear();
  FAudioStreams.clear();
  FBitRate = 0;
  FDuration = 0.0f;
  FTimeStamp = Utils::SystemTime();
  FAudioBitRate = 0;
  FVideoBitRate = 0;
  FWidth = 0;
  FHeight = 0;
  FBitsPerPixel = 0;
  FAudioChannels = 0;
  FHorizontalPPM = 0;
  FVerticalPPM = 0;
}

std::uint64_t ASFParser::objectEnd(std::uint64_t position, std::uint64_t objectSize) {
  // A size read as negative (the format's sizes are signed 64-bit) or below
  // the object's own head would send the walk back or keep it in place.
  constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
  if (objectSize < ASFHeader::size || objectSize > largest) return 0;
  return Utils::checkedAdd(position, objectSize).value_or(0);
}

void ASFParser::stepTo(std::uint64_t& position, std::uint64_t end) {
  position = end;
  // An object that claims more than the data holds (a file cut at the end of
  // the device) is measured up to where the data ends.
  setFileSize(std::min(end, byteSize()));
}

ParseResult ASFParser::doParse() {
  const ASFObject_Header header = ASFObject_Header::read(*this, 0);
  if (!isKnownGUID(header.guid)) return ParseResult::NotMine;

  // The walk's end lies the Header Object's size beyond its 30-byte fixed part,
  // so it also steps over the first object behind the header (the Data Object).
  std::uint64_t position = ASFObject_Header::size;
  const std::uint64_t headerEnd = Utils::satAdd(position, header.objectSize);
  bool complete = true;
  while (position < headerEnd) {
    try {
      const ASFHeader object = ASFHeader::read(*this, position);
      const std::uint64_t end = objectEnd(position, object.objectSize);
      if (!isWalkedObject(object.guid) || end == 0) {
        complete = false;
        break;
      }
      if (wantMetaInfo() && object.guid == ASFGUIDs::filePropertiesObject) {
        readFileProperties(position);
      } else if ((wantMetaInfo() || wantFileType()) && object.guid == ASFGUIDs::streamPropertiesObject) {
        readStreamProperties(position);
      } else if (wantMetaInfo() && object.guid == ASFGUIDs::contentDescriptionObject) {
        readContentDescription(position);
      } else if (wantMetaInfo() && object.guid == ASFGUIDs::streamBitratePropertiesObject) {
        readStreamBitrates(position);
      }
      stepTo(position, end);
    } catch (const Utils::DataAccessError&) {
      // Whatever this object gave before the failed read stays; the file ends
      // where it begins unless the size walk can step over it.
      complete = false;
      break;
    }
  }

  if (wantFileSize()) {
    // Top-level objects behind the header (the indexes), unread but for their
    // heads; every step moves on by at least a head's length.
    try {
      for (;;) {
        const ASFHeader object = ASFHeader::read(*this, position);
        const std::uint64_t end = objectEnd(position, object.objectSize);
        if (!isWalkedObject(object.guid) || end == 0) break;
        stepTo(position, end);
      }
    } catch (const Utils::DataAccessError&) {
      // The data ends: the file ends with the last object stepped over.
    }
  }

  if (wantFileType()) {
    if (!FVideoStreams.empty())
      setFileType(ftWMV);
    else if (!FAudioStreams.empty())
      setFileType(ftWMA);
    else
      setFileType(ftASF);
  }
  return complete ? ParseResult::Parsed : ParseResult::Partial;
}

void ASFParser::readFileProperties(std::uint64_t position) {
  const ASFObject_File_Properties properties = ASFObject_File_Properties::read(*this, position);
  FTimeStamp.setMSFileTime(properties.creationDate);
  FBitRate = properties.maximumBitrate;
  // The play duration includes the preroll (milliseconds), which players
  // subtract: without that, a half-second clip would show more than 3 seconds.
  const std::uint64_t prerollUnits = properties.preroll > properties.playDuration / 10000
                                         ? properties.playDuration
                                         : properties.preroll * 10000;
  const std::uint64_t played = properties.playDuration - prerollUnits;
  // Whole tenths of a second, truncated.
  FDuration = static_cast<float>(played / 1000000) / 10.0f;
}

void ASFParser::readStreamProperties(std::uint64_t position) {
  const ASFObject_Stream_Properties stream = ASFObject_Stream_Properties::read(*this, position);
  const std::uint64_t typeSpecific = position + ASFObject_Stream_Properties::typeSpecificOffset;
  if (stream.streamType == ASFGUIDs::videoMedia) {
    FVideoStreams.insert(stream.streamNumber);
    if (!wantMetaInfo()) return;
    // With several video streams each value is the largest of its kind.
    const ASFMediaType_Video video = ASFMediaType_Video::read(*this, typeSpecific);
    FBitsPerPixel = std::max(FBitsPerPixel, video.bitsPerPixel);
    FWidth = std::max(FWidth, video.width);
    FHeight = std::max(FHeight, video.height);
    FHorizontalPPM = std::max(FHorizontalPPM, video.horizontalPPM);
    FVerticalPPM = std::max(FVerticalPPM, video.verticalPPM);
  } else if (stream.streamType == ASFGUIDs::audioMedia) {
    FAudioStreams.insert(stream.streamNumber);
    if (!wantMetaInfo()) return;
    // With several audio streams the last one wins.
    const ASFMediaType_Audio audio = ASFMediaType_Audio::read(*this, typeSpecific);
    FAudioBitRate = audio.averageBytesPerSecond * 8u;
    FAudioChannels = audio.channels;
  }
}

void ASFParser::readContentDescription(std::uint64_t position) {
  const ASFObject_Content_Description description = ASFObject_Content_Description::read(*this, position);
  std::uint64_t text = position + ASFObject_Content_Description::textsOffset;
  const std::pair<std::uint16_t, std::string*> texts[] = {{description.titleLength, &FTitle},
                                                          {description.authorLength, &FAuthor},
                                                          {description.copyrightLength, &FCopyright},
                                                          {description.descriptionLength, &FDescription}};
  for (const auto& [length, target] : texts) {
    if (length == 0) continue;
    *target = readUTF16Text(*this, text, length);
    text += length;
  }
}

void ASFParser::readStreamBitrates(std::uint64_t position) {
  const ASFObject_Stream_BitRate_Properties properties = ASFObject_Stream_BitRate_Properties::read(*this, position);
  std::uint32_t videoMaximum = 0;
  std::uint32_t audioMaximum = 0;
  // Only streams whose properties came before this object are known.
  for (std::uint32_t i = 0; i < properties.count; ++i) {
    const auto record = ASFObject_Stream_BitRate_Properties_Record::read(
        *this, position + ASFObject_Stream_BitRate_Properties::recordsOffset +
                   std::uint64_t{i} * ASFObject_Stream_BitRate_Properties_Record::size);
    if (FVideoStreams.count(record.streamNumber) != 0)
      videoMaximum = std::max(videoMaximum, record.averageBitrate);
    else if (FAudioStreams.count(record.streamNumber) != 0)
      audioMaximum = std::max(audioMaximum, record.averageBitrate);
  }
  if (audioMaximum != 0) FAudioBitRate = audioMaximum;
  if (videoMaximum != 0) FVideoBitRate = videoMaximum;
}

}  // namespace FileInf
