// Atom trees of real files (movies made by ffmpeg, the shared QuickTime, HEIC
// and CR3 samples) against ffprobe's trace of the same files, and the same
// files cut and bit-flipped. Run under the sanitizer build too.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/AtomBytes.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace ContentRecognition::QuickTime {

namespace AtomTreeRealFilesTestFile {
namespace {

using namespace QuickTimeTest;

// One atom as ffprobe's trace prints it: type, parent type ("root" at the
// top), size (less 8 for an extended-size header) and the position after
// its header in the parent's payload.
struct Row {
  std::string FType, FParent;
  std::uint64_t FSize, FPosition;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << r.FParent << "/" << r.FType << " " << r.FSize << " @" << r.FPosition;
}

struct RealFile {
  const char* FName;
  bool FSample;  // in the shared samples, else in tests/fixtures/quicktime
};

const RealFile kFiles[] = {
    {"mp4-plain.mp4", false},     {"mp4-faststart.mp4", false}, {"mp4-frag.mp4", false},
    {"mov-plain.mov", false},     {"mov-faststart.mov", false}, {"3gp-plain.3gp", false},
    {"3gp-faststart.3gp", false}, {"mjpeg.mov", false},         {"pcm-be.mov", false},
    {"pcm-le.mov", false},        {"QuickTime.mov", true},      {"QuickTime.m4a", true},
    {"QuickTime.heic", true},     {"CanonRaw.cr3", true},
};

Bytes bytesOf(const RealFile& file) {
  return TestKit::readFileBytes(file.FSample ? TestKit::samplePath(file.FName)
                                             : TestKit::fixturePath(std::string("quicktime/") + file.FName));
}

// ffprobe writes byte N of a type as "[N]" when it is not printable.
std::string typeBytes(const std::string& printed) {
  std::string out;
  for (std::size_t i = 0; i < printed.size(); ++i) {
    if (printed[i] == '[') {
      const std::size_t close = printed.find(']', i);
      out += static_cast<char>(std::stoi(printed.substr(i + 1, close - i - 1)));
      i = close;
    } else {
      out += printed[i];
    }
  }
  return out;
}

struct TraceNode {
  Row FRow;
  std::vector<TraceNode> FChildren;
};

// The file's atoms from atoms.tsv as a tree: each row's parent is the
// nearest open atom of the type the row names.
TraceNode traceOf(const std::string& name) {
  const std::string path = TestKit::fixturePath("quicktime/atoms.tsv");
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  TraceNode root{{"root", "", 0, 0}, {}};
  std::vector<TraceNode*> open{&root};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string file, type, parent, size, position;
    if (!std::getline(fields, file, '\t') || file != name) continue;
    std::getline(fields, type, '\t');
    std::getline(fields, parent, '\t');
    std::getline(fields, size, '\t');
    std::getline(fields, position, '\t');
    while (open.size() > 1 && open.back()->FRow.FType != typeBytes(parent)) open.pop_back();
    open.back()->FChildren.push_back({{typeBytes(type), typeBytes(parent), std::stoull(size), std::stoull(position)}, {}});
    open.push_back(&open.back()->FChildren.back());
  }
  if (root.FChildren.empty()) throw std::runtime_error(name + " not in " + path);
  return root;
}

// What the walk must find of the trace: every top-level atom, and in each
// container type the children up to the first whose type characters are
// not plausible (the walk stops there and answers false).
void expectedRows(const TraceNode& node, bool top, std::vector<Row>& rows, bool& complete) {
  for (const TraceNode& child : node.FChildren) {
    if (!top && !isValidFourCC(child.FRow.FType.c_str())) {
      complete = false;
      return;
    }
    rows.push_back(child.FRow);
    if (isContainerAtomType(readFourCC(reinterpret_cast<const std::uint8_t*>(child.FRow.FType.data()))))
      expectedRows(child, false, rows, complete);
  }
}

// The same rows from our tree, in ffprobe's terms.
void actualRows(const AtomContainer& parent, const std::string& parentType, std::uint64_t parentHeader,
                std::vector<Row>& rows) {
  for (const auto& atom : parent) {
    const std::uint64_t header = atom->is64Bit() ? 16 : 8;
    const std::uint64_t size = atom->section().logicalLength();
    rows.push_back({atom->identifier(), parentType, atom->is64Bit() ? size - 8 : size,
                    atom->section().parentBegin() - parentHeader + header});
    actualRows(*atom, atom->identifier(), header, rows);
  }
}

// The file's top-level atoms one after the other, each placed at its offset
// (as the analyzer places them) and containers parsed. False when a parse
// failed; a header the view lacks throws.
struct Walk {
  AtomContainer FTop;
  bool FComplete = true;
};

Walk walkFile(Utils::DataView& view, std::uint64_t size) {
  Walk walk;
  std::uint64_t position = 0;
  while (position < size) {
    const Atom64 header = readAtomHeader(view, position);
    const std::uint64_t length = atomSize(header);
    if (length < atomHeaderLength(header) || length > size - position) {
      walk.FComplete = false;
      break;
    }
    auto atom = std::make_shared<AtomInformation>(view, position, position);
    walk.FTop.insertChildAtom(atom);
    if (isContainerAtomType(atom->type()) && !atom->parseChildren()) walk.FComplete = false;
    position += length;
  }
  return walk;
}

TEST(AtomTreeRealFilesTest, TreeEqualsWhatFfprobeLists) {
  ScopedLogLevel quiet(Log::llError + 1);
  for (const RealFile& file : kFiles) {
    SCOPED_TRACE(file.FName);
    const Bytes bytes = bytesOf(file);
    std::vector<Row> expected;
    bool complete = true;
    expectedRows(traceOf(file.FName), true, expected, complete);
    Utils::MemoryDataView view(bytes);
    const Walk walk = walkFile(view, bytes.size());
    std::vector<Row> actual;
    actualRows(walk.FTop, "root", 0, actual);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(walk.FComplete, complete);
    EXPECT_GE(expected.size(), 4u);
  }
}

// Every child inside its parent's payload, in order and apart; no atom past
// the data.
void expectSound(const AtomInformation& atom, std::uint64_t viewSize) {
  const FileLayoutSection& s = atom.section();
  std::uint64_t next = s.sourceBegin() + (atom.is64Bit() ? 16 : 8);
  for (const auto& child : atom) {
    const FileLayoutSection& c = child->section();
    ASSERT_GE(c.sourceBegin(), next);
    ASSERT_LE(c.sourceEnd(), s.sourceEnd());
    ASSERT_LE(c.sourceEnd(), viewSize);
    ASSERT_EQ(c.parentBegin(), c.sourceBegin() - s.sourceBegin());
    next = c.sourceEnd();
    expectSound(*child, viewSize);
  }
}

// Each atom's first byte in the file, all levels.
void atomOffsets(const AtomContainer& parent, std::vector<std::uint64_t>& out) {
  for (const auto& atom : parent) {
    out.push_back(atom->section().sourceBegin());
    atomOffsets(*atom, out);
  }
}

TEST(AtomTreeRealFilesTest, CutAtEveryAtomBoundary) {
  ScopedLogLevel quiet(Log::llError + 1);
  for (const RealFile& file : kFiles) {
    const Bytes whole = bytesOf(file);
    Utils::MemoryDataView wholeView(whole);
    const Walk full = walkFile(wholeView, whole.size());
    std::vector<std::uint64_t> cuts;
    atomOffsets(full.FTop, cuts);
    for (const std::uint64_t at : std::vector<std::uint64_t>(cuts)) cuts.push_back(at + 4);
    for (const std::uint64_t cut : cuts) {
      if (cut == 0 || cut >= whole.size()) continue;
      SCOPED_TRACE(std::string(file.FName) + " cut at " + std::to_string(cut));
      const Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      Utils::MemoryDataView view(bytes);
      // The walker sees the whole file's size: the data past the cut is
      // missing, as on a device where the file ends early.
      try {
        const Walk walk = walkFile(view, whole.size());
        ADD_FAILURE() << "a walk over missing data ended without an error";
      } catch (const Utils::DataAccessError&) {
      }
      // Walked within the data that is there, every atom stays inside it.
      try {
        const Walk walk = walkFile(view, bytes.size());
        for (const auto& top : walk.FTop) expectSound(*top, bytes.size());
      } catch (const Utils::DataAccessError&) {
      }
    }
  }
}

TEST(AtomTreeRealFilesTest, FlippedBitsInSizesAndTypes) {
  ScopedLogLevel quiet(Log::llError + 1);
  for (const RealFile& file : kFiles) {
    const Bytes whole = bytesOf(file);
    Utils::MemoryDataView wholeView(whole);
    std::vector<std::uint64_t> offsets;
    atomOffsets(walkFile(wholeView, whole.size()).FTop, offsets);
    for (const std::uint64_t at : offsets) {
      for (std::uint64_t field = 0; field < 8; ++field) {
        for (const std::uint8_t bit : {0x01, 0x10, 0x80}) {
          SCOPED_TRACE(std::string(file.FName) + " atom at " + std::to_string(at) + " byte " +
                       std::to_string(field) + " bit " + std::to_string(bit));
          Bytes bytes = whole;
          bytes[at + field] ^= bit;
          Utils::MemoryDataView view(bytes);
          try {
            const Walk walk = walkFile(view, bytes.size());
            for (const auto& top : walk.FTop) expectSound(*top, bytes.size());
          } catch (const Utils::DataAccessError&) {
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace AtomTreeRealFilesTestFile

}  // namespace ContentRecognition::QuickTime
