// Fragmented JPEGs rebuilt through the whole engine with fragmented files on:
// a disk image file whose pictures are interrupted by blocks of other files
// and data, scanned as an image-file device and written by the writer thread.
// (The camera samples' scans are too short to cross a 16 KiB unit: they come
// whole.)

#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Support/ReassemblyScan.h"
#include "Support/RecordingHandler.h"
#include "TestKit/Fixtures.h"
#include "TestKit/Noise.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace FragmentedPictureTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the pieces one after the other, each at the next 4 KiB boundary.
class ImageBuilder {
 public:
  std::size_t add(const Bytes& bytes) {
    FBytes.resize((FBytes.size() + 4095) / 4096 * 4096, 0);
    const std::size_t at = FBytes.size();
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    return at;
  }
  // Right after the last piece.
  void append(const Bytes& bytes) { FBytes.insert(FBytes.end(), bytes.begin(), bytes.end()); }
  // The file's bytes up to split, then the foreign bytes, then the rest.
  void addSplit(const Bytes& file, std::size_t split, const Bytes& foreign) {
    const std::size_t at = add(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(split)));
    ASSERT_EQ((at + split) % 4096, 0u);
    FBytes.insert(FBytes.end(), foreign.begin(), foreign.end());
    FBytes.insert(FBytes.end(), file.begin() + static_cast<std::ptrdiff_t>(split), file.end());
  }
  Bytes finish() {
    FBytes.resize((FBytes.size() + 65535) / 65536 * 65536, 0);
    return FBytes;
  }

 private:
  Bytes FBytes;
};

TEST(FragmentedPictureTest, SplitPicturesComeBackByteExactOnce) {
  const Bytes plasma = TestKit::readFileBytes(TestKit::fixturePath("defrag/plasma.jpg"));
  const Bytes restart = TestKit::readFileBytes(TestKit::fixturePath("defrag/plasma-restart.jpg"));
  const Bytes whole = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  const Bytes progressive = TestKit::readFileBytes(TestKit::fixturePath("jpeg/progressive.jpg"));
  const Bytes offGrid = TestKit::readFileBytes(TestKit::samplePath("Nikon.jpg"));
  const Bytes text = TestKit::readFileBytes(TestKit::fixturePath("defrag/changelog-head.txt"));
  const Bytes compressed = TestKit::readFileBytes(TestKit::fixturePath("defrag/changelog-head.gz"));

  ImageBuilder builder;
  builder.add(TestKit::randomBytes(5000, 1));
  // A block of text inside an ImageMagick picture's scan data.
  builder.addSplit(plasma, 32768, Bytes(text.begin(), text.begin() + 16384));
  // Another file, gzip-compressed, inside a cjpeg picture with restart markers.
  builder.addSplit(restart, 16384, Bytes(compressed.begin(), compressed.begin() + 32768));
  builder.add(whole);
  // What the reassembly refuses goes to the plain recognizers: a progressive
  // picture, and a picture that does not start a 4 KiB unit.
  builder.add(progressive);
  builder.add(TestKit::randomBytes(1536, 3));  // a sector start, where the plain scan looks
  builder.append(offGrid);
  builder.add(TestKit::randomBytes(7000, 2));

  TestKit::TempDir folder;
  const std::string path = folder.writeFile("fragmented.img", builder.finish());
  VX::Korvex engine;
  EngineTest::RecordingHandler handler;
  ASSERT_NO_FATAL_FAILURE(EngineTest::scanWithReassembly(engine, path, handler));

  const std::vector<EngineTest::RecoveredFile> recovered = handler.completed();
  for (const auto& [name, bytes] : {std::pair{"plasma.jpg", plasma}, std::pair{"plasma-restart.jpg", restart},
                                    std::pair{"Canon.jpg", whole}, std::pair{"progressive.jpg", progressive},
                                    std::pair{"Nikon.jpg", offGrid}}) {
    SCOPED_TRACE(name);
    const auto count = std::count_if(recovered.begin(), recovered.end(),
                                     [&bytes = bytes](const EngineTest::RecoveredFile& f) { return f.FBytes == bytes; });
    EXPECT_EQ(count, 1);
  }
  // Nothing else holds a picture's first bytes: no part of one came out as
  // a file of its own.
  const auto jpegs = std::count_if(recovered.begin(), recovered.end(), [](const EngineTest::RecoveredFile& f) {
    return f.FBytes.size() >= 3 && f.FBytes[0] == 0xFF && f.FBytes[1] == 0xD8 && f.FBytes[2] == 0xFF;
  });
  EXPECT_EQ(jpegs, 5);
}

// Files sized until the next file (fonts) end where a rebuilt picture
// begins, header or later piece, byte for byte as without reassembly; and a
// picture found whole comes out once. Writer.jpg is below the plain JPEG
// recognizers' least size; AFCP.jpg is the same picture followed by a
// trailer after its EOI, which a rebuilt picture leaves out, so two files
// carry Writer.jpg's bytes.
TEST(FragmentedPictureTest, FontsBeforeAndBetweenRebuiltPicturesKeepTheirBytes) {
  const Bytes pfa = TestKit::readFileBytes(TestKit::samplePath("Font.pfa"));
  const Bytes afm = TestKit::readFileBytes(TestKit::samplePath("Font.afm"));
  const Bytes canon = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  const Bytes writer = TestKit::readFileBytes(TestKit::samplePath("Writer.jpg"));
  const Bytes afcp = TestKit::readFileBytes(TestKit::samplePath("AFCP.jpg"));
  const Bytes plasma = TestKit::readFileBytes(TestKit::fixturePath("defrag/plasma.jpg"));
  // Each font with what follows it up to the next file: zeros up to the
  // next 4 KiB unit, and random bytes filling the picture's gap.
  Bytes pfaRun = pfa;
  pfaRun.resize(4096, 0);
  Bytes afmRun = afm;
  const Bytes filler = TestKit::randomBytes(16384 - afm.size(), 5);
  afmRun.insert(afmRun.end(), filler.begin(), filler.end());

  ImageBuilder builder;
  builder.add(pfa);
  builder.add(canon);
  builder.addSplit(plasma, 32768, afmRun);
  builder.add(writer);
  builder.add(afcp);
  builder.add(TestKit::randomBytes(7000, 4));

  TestKit::TempDir folder;
  const std::string path = folder.writeFile("fonts.img", builder.finish());
  VX::Korvex engine;
  EngineTest::RecordingHandler handler;
  ASSERT_NO_FATAL_FAILURE(EngineTest::scanWithReassembly(engine, path, handler));

  const std::vector<EngineTest::RecoveredFile> recovered = handler.completed();
  const auto count = [&](const Bytes& bytes) {
    return std::count_if(recovered.begin(), recovered.end(),
                         [&bytes = bytes](const EngineTest::RecoveredFile& f) { return f.FBytes == bytes; });
  };
  EXPECT_EQ(count(pfaRun), 1);  // ends at Canon.jpg's header
  EXPECT_EQ(count(afmRun), 1);  // ends where the plasma's second piece begins
  EXPECT_EQ(count(canon), 1);
  EXPECT_EQ(count(plasma), 1);
  EXPECT_EQ(count(writer), 2);
  const auto jpegs = std::count_if(recovered.begin(), recovered.end(), [](const EngineTest::RecoveredFile& f) {
    return f.FBytes.size() >= 3 && f.FBytes[0] == 0xFF && f.FBytes[1] == 0xD8 && f.FBytes[2] == 0xFF;
  });
  EXPECT_EQ(jpegs, 4);
}

// The scan's other threads assemble the pictures ahead of it: whatever their
// number, the same files come out, byte for byte and in the same order. Many
// more pictures than the workers take on at once, split, whole and refused,
// so that the scan overtakes workers, waits for them and drops what they
// were not asked for.
TEST(FragmentedPictureTest, EveryThreadCountFindsTheSameFilesInTheSameOrder) {
  const Bytes plasma = TestKit::readFileBytes(TestKit::fixturePath("defrag/plasma.jpg"));
  const Bytes restart = TestKit::readFileBytes(TestKit::fixturePath("defrag/plasma-restart.jpg"));
  const Bytes gradient = TestKit::readFileBytes(TestKit::fixturePath("defrag/gradient.jpg"));
  const Bytes canon = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  const Bytes progressive = TestKit::readFileBytes(TestKit::fixturePath("jpeg/progressive.jpg"));
  const Bytes text = TestKit::readFileBytes(TestKit::fixturePath("defrag/changelog-head.txt"));
  const Bytes compressed = TestKit::readFileBytes(TestKit::fixturePath("defrag/changelog-head.gz"));

  ImageBuilder builder;
  for (std::uint32_t round = 0; round < 6; ++round) {
    builder.add(TestKit::randomBytes(3000, 10 + round));
    builder.addSplit(plasma, 32768, Bytes(text.begin(), text.begin() + 16384));
    builder.add(gradient);
    builder.addSplit(restart, 16384, Bytes(compressed.begin(), compressed.begin() + 32768));
    builder.add(canon);
    builder.add(progressive);
    // Cut short: assembled, but no file.
    builder.add(Bytes(gradient.begin(), gradient.begin() + static_cast<std::ptrdiff_t>(gradient.size() / 2)));
  }
  builder.add(TestKit::randomBytes(7000, 2));
  TestKit::TempDir folder;
  const std::string path = folder.writeFile("many.img", builder.finish());

  const auto scan = [&path](std::uint32_t threads) {
    VX::Korvex engine;
    engine.setScanThreads(threads);
    EngineTest::RecordingHandler handler;
    EngineTest::scanWithReassembly(engine, path, handler);  // its failures are the test's
    std::vector<std::pair<VX::EFileType, Bytes>> files;
    for (const EngineTest::RecoveredFile& file : handler.completed()) files.emplace_back(file.FType, file.FBytes);
    return files;
  };
  const auto one = scan(1);
  // Every split and whole picture of every round, byte-exact.
  const auto count = [&one](const Bytes& bytes) {
    return std::count_if(one.begin(), one.end(), [&bytes](const auto& file) { return file.second == bytes; });
  };
  EXPECT_EQ(count(plasma), 6);
  EXPECT_EQ(count(restart), 6);
  EXPECT_EQ(count(gradient), 6);
  EXPECT_EQ(count(canon), 6);
  for (const std::uint32_t threads : {2u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    EXPECT_TRUE(scan(threads) == one);
  }
}

}  // namespace

}  // namespace FragmentedPictureTestFile
