#include "ContentRecognizers/ContentRecognizerQuickTime.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "FileInfo/QuickTime/QTAtomTypes.h"
#include "FileInfo/QuickTime/QTParserNew.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <utility>

namespace ContentRecognition {

namespace {

constexpr std::uint32_t typeMdat = FileInf::qtType("mdat");
constexpr std::uint32_t typeMoov = FileInf::qtType("moov");
constexpr std::uint32_t typeMeta = FileInf::qtType("meta");
constexpr std::uint64_t cutRecordingLimit = (std::uint64_t{4} << 30) - 1;

bool has(const FileInf::QTParserNew::QuickTimeFile& file, std::uint32_t type) {
  return file.atomsByType.count(type) != 0;
}

// A movie whose media data has a size but whose movie atom is not behind it
// (nor in front): its recording was finished, so the index was written, only
// not here. The rest of the file lies elsewhere, and the bytes its mdat size
// claims may hold other files. A picture's meta atom takes the index's place.
bool lacksIndex(const FileInf::QTParserNew::QuickTimeFile& file) {
  return has(file, typeMdat) && !has(file, typeMoov) && !has(file, typeMeta);
}

// The last mdat, [begin, end). Atoms behind it in such a movie are not its
// own (the index would stand there): they are bytes of another file that
// happen to pass as an atom, with a size that may cover the rest of the disk.
std::pair<std::uint64_t, std::uint64_t> lastMediaData(const FileInf::QTParserNew::QuickTimeFile& file) {
  std::pair<std::uint64_t, std::uint64_t> found{0, 0};
  for (const auto& [position, atom] : file.atoms)
    if (atom->type() == typeMdat) found = {position, position + atom->size()};
  return found;
}

// A whole movie at p: a walk with head, media data and movie atom. Only such
// a strong find may end the file that claims its bytes.
bool isWholeMovieAt(Utils::DataView& view, std::uint64_t p) {
  const std::uint8_t* header = view.data(p, 8);
  if (header == nullptr || FileInf::firstAtomTypes.count(Utils::loadBE32(header + 4)) == 0) return false;
  FileInf::QTParserNew parser(view, p, ~std::uint64_t{0});
  parser.enableVerboseDebug(false);
  parser.setLayoutEnabled(FileInf::qtlContiguous, true);
  return !FileInf::failed(parser.parse(FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize)) &&
         has(parser.file(), typeMoov);
}

// The first block start in [from, to) where a whole movie begins, or `to`.
// Inside a found file the scan looks at block starts only, so these are the
// places its own candidates would have been.
std::uint64_t firstWholeMovie(Utils::DataView& view, std::uint64_t from, std::uint64_t to) {
  const std::uint64_t block = view.blockSize();
  if (block == 0) return to;
  const std::uint64_t misalignment = view.absoluteOffset(from) % block;
  std::uint64_t p = from;
  if (misalignment != 0) {
    if (to - from <= block - misalignment) return to;
    p += block - misalignment;
  }
  // A hostile mdat size may claim far past the device: look only where there
  // are bytes to read.
  const std::uint64_t last = std::min(to, Utils::satMul(view.blockCount(), block));
  for (; p < last; p += block) {
    if (isWholeMovieAt(view, p)) return p;
    if (last - p <= block) break;
  }
  return to;
}

}  // namespace

ContentRecognizerQuickTime::ContentRecognizerQuickTime(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrQuickTime]) {}

ContentRecognizer* ContentRecognizerQuickTime::create(Utils::DataView* view) { return new ContentRecognizerQuickTime(view); }

ErrorCodes::EResult ContentRecognizerQuickTime::doAnalyze() {
  FileInf::QTParserNew parser(*view(), 0, ~std::uint64_t{0});
  parser.enableVerboseDebug(true);
  for (auto layout : {FileInf::qtlContiguous, FileInf::qtlContiguousZeroSizeMdat, FileInf::qtlDetachedMdatFront,
                      FileInf::qtlDetachedMdatBack})
    parser.setLayoutEnabled(layout, true);
  // A failed read inside the parse is one of its failures: no file.
  if (FileInf::failed(parser.parse(FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize)))
    return ErrorCodes::resOK;
  const bool cutBeforeIndex = parser.layout() == FileInf::qtlContiguousZeroSizeMdat && !has(parser.file(), typeMoov);
  if (!cutBeforeIndex && (parser.layout() != FileInf::qtlContiguous || !lacksIndex(parser.file()))) {
    addRecognizedFile(parser.fileType(), parser.extentList(), "");
    return ErrorCodes::resOK;
  }
  // What is here of a movie stored in pieces, or of a recording cut before
  // its index, is kept (a repair tool may want it), but its type is not
  // looked for again within the file: a whole movie in the claimed bytes
  // must start its own file, so this one ends there. A cut recording's media
  // data has no size: it is taken up to the size a FAT32 file may have, the
  // most a camera writes before it starts a new file.
  const std::uint64_t begin = parser.extentList().front().begin();
  auto [mediaBegin, mediaEnd] = lastMediaData(parser.file());
  if (cutBeforeIndex) {
    const auto& [headPosition, headAtom] = parser.file().atoms.back();
    const Utils::ExtentList& extents = parser.extentList();
    mediaBegin = headPosition + headAtom->size();
    mediaEnd = std::min(extents.at(extents.size() - 1).end(), Utils::satAdd(mediaBegin, cutRecordingLimit));
  }
  const std::uint64_t end = firstWholeMovie(*view(), mediaBegin + 1, mediaEnd);
  LOG_DEBUG << "Movie without its movie atom: taken from " << begin << " to " << end << " of " << parser.extentList().sum();
  Utils::ExtentList extents;
  extents.append(begin, end);
  addRecognizedFile(parser.fileType(), extents, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
