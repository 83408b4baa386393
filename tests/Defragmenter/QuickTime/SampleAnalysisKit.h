#pragma once

// Movies for the sample analysis tests: a stand-in reassembly analyzer over
// a device buffer (the view the frame parsers read), and a logical file of
// a movie's top-level atoms whose tracks and samples the analysis takes.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/DefragContentAnalyzer.h"
#include "Defragmenter/QuickTime/AtomBytes.h"
#include "Defragmenter/QuickTime/Impl/AtomHeaders.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Defragmenter/QuickTime/Impl/LogicalFile.h"
#include "TestKit/Fixtures.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QuickTimeTest {

// Only its view, position, maximum gap length and reassembly unit matter here.
class ViewAnalyzer : public ContentRecognition::DefragContentAnalyzer {
 public:
  ViewAnalyzer(Utils::DataView& device, std::uint64_t position, std::uint64_t maxGapLength = 0x1000000,
               ContentRecognition::DefragBlockSize unit = ContentRecognition::DefragBlockSize())
      : DefragContentAnalyzer(device, position, maxGapLength, unit) {}
  std::uint8_t assembleFile() override { return 2; }
  FileInf::EFileType fileType() const override { return FileInf::ftUnknown; }
};

// The movie's top-level atoms inserted at their offsets, containers parsed.
// The view holds the movie's bytes; the analysis may read another one.
struct MovieFile {
  explicit MovieFile(const Bytes& bytes) : FView(bytes), FFile(std::make_shared<ContentRecognition::QuickTime::LogicalFile>(FView)) {
    using namespace ContentRecognition::QuickTime;
    for (std::uint64_t position = 0; position < bytes.size();) {
      const Atom64 header = readAtomHeader(FView, position);
      if (!isValidTopLevelAtom(header, position, bytes.size())) break;
      auto atom = std::make_shared<AtomInformation>(FView, position, position);
      if (isContainerAtomType(atom->type())) EXPECT_TRUE(atom->parseChildren()) << "atom at " << position;
      FFile->insertChildAtom(atom);
      position += atomSize(header);
    }
  }
  // The unique mdat: its offset and size.
  std::shared_ptr<ContentRecognition::QuickTime::AtomInformation> mdat() const {
    return FFile->findUniqueAtomOfType(ContentRecognition::QuickTime::qtType("mdat"));
  }

  Utils::MemoryDataView FView;
  std::shared_ptr<ContentRecognition::QuickTime::LogicalFile> FFile;
};

inline Bytes movieBytes(const std::string& name) {
  return TestKit::readFileBytes(TestKit::fixturePath("quicktime/" + name));
}

}  // namespace QuickTimeTest
