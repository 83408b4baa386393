#include "ContentRecognizers/ContentRecognizerTapeArchive.h"

#include "BlockIO/DataAccessError.h"
#include "ContentAnalysis/ContentTypeTable.h"

#include <algorithm>

namespace ContentRecognition {

namespace {

// The member header as far as it is examined: the last 12 bytes of its
// 512-byte block are not read.
constexpr std::uint32_t kHeaderBytes = 500;

struct NumericField {
  std::uint32_t offset;
  std::uint32_t length;
};

// mode, uid, gid, size, mtime, chksum, devmajor, devminor.
constexpr NumericField kNumericFields[] = {{100, 8}, {108, 8}, {116, 8}, {124, 12},
                                          {136, 12}, {148, 8}, {329, 8}, {337, 8}};
constexpr NumericField kSizeField = {124, 12};

constexpr std::uint64_t kBlock = 512;
// tar writes whole records of 20 blocks by default; the zeros that pad the
// last one belong to the archive.
constexpr std::uint64_t kRecord = 10240;

// Digits up to the field's end, a NUL or a blank. The digits 8 and 9 pass:
// the test is that lenient.
bool numericText(const std::uint8_t* field, std::uint32_t length) {
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::uint8_t c = field[i];
    if (c == 0 || c == ' ') return true;
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool isSpace(std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The field as an octal number the way strtoll reads it (leading white
// space, a sign, the longest run of octal digits), but never beyond the
// field's own bytes: 12 digits without a terminator must not run on into
// the next field. At most 12 octal digits: no overflow.
std::int64_t octalValue(const std::uint8_t* field, std::uint32_t length) {
  std::uint32_t i = 0;
  while (i < length && isSpace(field[i])) ++i;
  bool negative = false;
  if (i < length && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  std::int64_t value = 0;
  for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i) value = value * 8 + (field[i] - '0');
  return negative ? -value : value;
}

}  // namespace

ContentRecognizerTapeArchive::ContentRecognizerTapeArchive(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrTapeArchive]) {}

ContentRecognizer* ContentRecognizerTapeArchive::create(Utils::DataView* view) {
  return new ContentRecognizerTapeArchive(view);
}

std::int64_t ContentRecognizerTapeArchive::readHeaderSize(std::uint64_t offset) {
  const std::uint8_t* header = at<std::uint8_t>(offset, kHeaderBytes);
  for (const NumericField& f : kNumericFields)
    if (!numericText(header + f.offset, f.length)) return -1;
  return octalValue(header + kSizeField.offset, kSizeField.length);
}

ErrorCodes::EResult ContentRecognizerTapeArchive::doAnalyze() {
  const std::uint64_t limit = definition()->MaxAllowedSize;
  std::uint64_t total = 0;
  unsigned zeroBlocksInARow = 0;
  for (;;) {
    // Once the walk passes the largest size the archive would be refused.
    if (total > limit) return ErrorCodes::resOK;
    std::int64_t size = 0;
    bool zero = false;
    try {
      size = readHeaderSize(total);
      if (size == 0) {
        const std::uint8_t* header = at<std::uint8_t>(total, kHeaderBytes);
        zero = std::all_of(header, header + kHeaderBytes, [](std::uint8_t b) { return b == 0; });
      }
    } catch (const Utils::DataAccessError&) {
      // The data ends here (an archive followed by zeros up to the device's
      // end, or cut by it): the archive is what was walked.
      break;
    }
    // A negative size would move the walk back or keep it in place.
    if (size < 0) break;
    if (zeroBlocksInARow >= 2) {
      // Behind the end of the archive only the zeros up to its record's end.
      if (!zero || total % kRecord == 0) break;
    }
    zeroBlocksInARow = zero ? zeroBlocksInARow + 1 : 0;
    total += (static_cast<std::uint64_t>(size) + kBlock - 1) / kBlock * kBlock + kBlock;
  }
  if (total > limit) return ErrorCodes::resOK;
  addRecognizedFile(definition()->FileTypes[0], total, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
