#include "FileInfo/Tiff/TiffFile.h"
#include "FileInfo/Tiff/TiffIFD.h"
#include "FileInfo/Tiff/TiffTag.h"
#include "FileInfo/Tiff/TiffTagReaders.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/TiffBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace TiffTreeTestFile {

using namespace FileInf;
using TestKit::TiffBytes;
using TestKit::TiffEntry;

namespace {

IFDEntryStandard raw(const TiffBytes& b, const TiffEntry& e) {
  TiffBytes scratch(b.little());
  scratch.ifd(0, {e});
  IFDEntryStandard out;
  std::memcpy(out.bytes, scratch.data().data() + 2, 12);
  return out;
}

TiffTag* addTag(TiffIFD& ifd, const TiffBytes& b, const TiffEntry& e) {
  const auto index = static_cast<std::uint32_t>(ifd.tagcount());
  const EByteOrder order = b.little() ? boLSB : boMSB;
  return ifd.addTag(std::make_unique<TiffTag>(order, &ifd, index, raw(b, e)));
}

TiffIFD* addIFD(TiffNode& parent, const TiffBytes& b, std::uint32_t offset) {
  return parent.addIFD(std::make_unique<TiffIFD>(b.little() ? boLSB : boMSB, &parent, offset));
}

}  // namespace

TEST(TiffTreeTest, EntriesKeepTheirValueInlineOrLocateIt) {
  for (bool little : {true, false}) {
    SCOPED_TRACE(little ? "II" : "MM");
    TiffBytes b(little);
    b.u32(200, 0x11223344);
    b.u32(204, 0x55667788);
    Utils::MemoryDataView view(b.data());
    TiffFile root(little ? tsIntel : tsMotorola, little ? boLSB : boMSB, nullptr);
    TiffIFD* ifd = addIFD(root, b, 8);

    TiffTag* twoShorts = addTag(*ifd, b, b.shorts(258, {0x0102, 0x0304}));
    EXPECT_FALSE(twoShorts->indirect());
    EXPECT_EQ(twoShorts->offset(), 8u + 2);  // the entry's own position
    std::uint16_t second;
    std::memcpy(&second, twoShorts->rawdata(view, 2, 2), 2);
    EXPECT_EQ(twoShorts->tohost(second), 0x0304);
    EXPECT_NE(twoShorts->rawdata(view, 0, 4), nullptr);
    EXPECT_THROW(twoShorts->rawdata(view, 4, 1), Utils::DataAccessError);
    EXPECT_EQ(twoShorts->value(), 0x0102u);

    TiffTag* oneLong = addTag(*ifd, b, b.longv(273, 0xCAFEBABE));
    EXPECT_FALSE(oneLong->indirect());
    EXPECT_EQ(oneLong->value(), 0xCAFEBABEu);
    EXPECT_EQ(oneLong->offset(), 8u + 2 + 12);

    TiffTag* twoLongs = addTag(*ifd, b, b.at(273, 4, 2, 200));
    EXPECT_TRUE(twoLongs->indirect());
    EXPECT_EQ(twoLongs->offset(), 200u);
    std::uint32_t v;
    ASSERT_TRUE(readTagUInt(twoLongs, view, v));
    EXPECT_EQ(v, 0x11223344u);

    EXPECT_FALSE(addTag(*ifd, b, b.longv(34665, 300, 13))->indirect());  // IFD type: 4 bytes
    EXPECT_EQ(addTag(*ifd, b, b.at(1, 0, 4, 0))->sizeOfData(), 4u);      // unknown types: 1 byte each
    EXPECT_EQ(addTag(*ifd, b, b.at(1, 14, 5, 200))->sizeOfData(), 5u);
  }
}

TEST(TiffTreeTest, HugeCountsDoNotWrapToAnInlineValue) {
  TiffBytes b(true);
  Utils::MemoryDataView view(b.data());
  TiffFile root(tsIntel, boLSB, nullptr);
  TiffIFD* ifd = addIFD(root, b, 8);
  // 0x40000001 LONGs are 2^32 + 4 bytes: in 32 bits that would be 4 bytes, inline.
  TiffTag* tag = addTag(*ifd, b, b.at(273, 4, 0x40000001, 100));
  EXPECT_EQ(tag->sizeOfData(), 0x100000004ull);
  EXPECT_TRUE(tag->indirect());
  EXPECT_EQ(tag->rawdata(view, 0x100000000ull, 4), nullptr);  // inside the value, outside the view
}

TEST(TiffTreeTest, ReadersAnswerFalseOrThrowAsDocumented) {
  TiffBytes b(true);
  b.text(100, std::string("Canon\0", 6));
  Utils::MemoryDataView view(b.data());
  TiffFile root(tsIntel, boLSB, nullptr);
  TiffIFD* ifd = addIFD(root, b, 8);

  std::string text = "unchanged";
  TiffTag* make = addTag(*ifd, b, b.at(271, 2, 6, 100));
  EXPECT_TRUE(readTagString(make, view, 512, text));
  EXPECT_EQ(text, "Canon");
  EXPECT_TRUE(readTagString(make, view, 3, text));
  EXPECT_EQ(text, "Can");
  EXPECT_TRUE(readTagString(addTag(*ifd, b, b.bytesv(272, 2, {'a', 0, 'b'})), view, 512, text));
  EXPECT_EQ(text, "a");
  EXPECT_TRUE(readTagString(addTag(*ifd, b, b.bytesv(272, 2, {'x', 'y', 'z'})), view, 512, text));
  EXPECT_EQ(text, "xyz");
  EXPECT_TRUE(readTagString(addTag(*ifd, b, b.at(305, 2, 0, 0)), view, 512, text));
  EXPECT_EQ(text, "");

  text = "unchanged";
  EXPECT_FALSE(readTagString(addTag(*ifd, b, b.shorts(271, {1})), view, 512, text));
  EXPECT_FALSE(readTagString(addTag(*ifd, b, b.at(271, 2, 40, 5000)), view, 512, text));  // past the view
  EXPECT_FALSE(readTagString(nullptr, view, 512, text));
  EXPECT_EQ(text, "unchanged");

  std::uint32_t v = 0;
  ASSERT_TRUE(readTagUInt(addTag(*ifd, b, b.shorts(1, {0xFFFF}, 8)), view, v));  // SSHORT -1
  EXPECT_EQ(v, 0xFFFFu);
  EXPECT_FALSE(readTagUInt(addTag(*ifd, b, b.at(1, 5, 1, 100)), view, v));
  EXPECT_FALSE(readTagUInt(addTag(*ifd, b, b.at(1, 4, 3, 5000)), view, v));
  EXPECT_THROW((void)readTagUInt(addTag(*ifd, b, b.at(1, 4, 0, 0)), view, v), Utils::DataAccessError);

  std::uint32_t n = 0, d = 0;
  EXPECT_THROW((void)readTagRational(addTag(*ifd, b, b.at(1, 5, 0, 0)), view, n, d), Utils::DataAccessError);
  EXPECT_FALSE(readTagRational(addTag(*ifd, b, b.shorts(1, {1})), view, n, d));
}

TEST(TiffTreeTest, FindTagSearchesOwnEntriesUnlessRecursive) {
  TiffBytes b(true);
  TiffFile root(tsIntel, boLSB, nullptr);
  TiffIFD* ifd0 = addIFD(root, b, 8);
  addTag(*ifd0, b, b.longv(256, 640));
  TiffTag* exifPointer = addTag(*ifd0, b, b.longv(34665, 100));
  TiffIFD* exif = addIFD(*exifPointer, b, 100);
  TiffTag* exifMake = addTag(*exif, b, b.ascii(271, "Sub", 0));
  TiffIFD* ifd1 = addIFD(root, b, 50);
  TiffTag* ifd1Width = addTag(*ifd1, b, b.longv(256, 160));

  EXPECT_EQ(root.findTag(271, false), nullptr);
  EXPECT_EQ(root.findTag(271, true), exifMake);
  EXPECT_EQ(ifd0->findTag(271, false), nullptr);
  EXPECT_EQ(ifd0->findTag(271, true), exifMake);
  EXPECT_EQ(root.findTag(256, false), ifd0->tag(0));
  EXPECT_EQ(ifd1->findTag(256, false), ifd1Width);

  EXPECT_EQ(parentTagNumber(*ifd0), 0);
  EXPECT_EQ(parentTagNumber(*exif), 34665);
  EXPECT_EQ(ifd1->indexInParent(), 1);
  EXPECT_EQ(exifPointer->indexInParent(), 1);
  EXPECT_EQ(root.indexOfIFD(exif), -1);
  EXPECT_THROW(root.ifd(2), std::out_of_range);
  EXPECT_THROW(exif->tag(1), std::out_of_range);
}

TEST(TiffTreeTest, NestedStructuresAddTheirOriginToOffsets) {
  TiffBytes b(false);
  TiffFile root(tsMotorola, boMSB, nullptr);
  TiffIFD* exif = addIFD(*addTag(*addIFD(root, b, 8), b, b.longv(34665, 40)), b, 40);
  TiffTag* makerNote = addTag(*exif, b, b.at(37500, 7, 200, 300));

  TiffIFD* inPlace = addIFD(*makerNote, b, 308);
  auto nestedRoot = std::make_unique<TiffFile>(tsMotorola, boMSB, nullptr);
  nestedRoot->addOwnOffsetAdjustment(100);
  TiffFile* nested = makerNote->addFile(std::move(nestedRoot));
  TiffIFD* nestedIFD = addIFD(*nested, b, 8);
  TiffTag* nestedValue = addTag(*nestedIFD, b, b.at(0x0011, 4, 2, 20));

  EXPECT_EQ(parentTagNumber(*inPlace), 37500);
  EXPECT_EQ(parentTagNumber(*nestedIFD), 37500);
  EXPECT_EQ(nested->parentTag(), makerNote);
  EXPECT_EQ(nestedIFD->offsetAdjustment(), 100u);
  EXPECT_EQ(nestedIFD->realOffsetInFile(), 108u);
  EXPECT_EQ(nestedValue->realoffset(), 120u);
  EXPECT_EQ(exif->realOffsetInFile(), 40u);
}

TEST(TiffTreeTest, CollectIFDsLeavesMakerNotesAndEmbeddedStructuresOut) {
  TiffBytes b(true);
  TiffFile root(tsIntel, boLSB, nullptr);
  TiffIFD* ifd0 = addIFD(root, b, 8);
  TiffIFD* ifd1 = addIFD(root, b, 500);
  TiffIFD* exif = addIFD(*addTag(*ifd0, b, b.longv(34665, 100)), b, 100);
  TiffIFD* interop = addIFD(*addTag(*exif, b, b.longv(40965, 200)), b, 200);
  TiffTag* makerNote = addTag(*exif, b, b.at(37500, 7, 100, 300));
  addIFD(*makerNote, b, 300);
  makerNote->addFile(std::make_unique<TiffFile>(tsIntel, boLSB, nullptr));
  addIFD(*makerNote->file(0), b, 8);
  TiffIFD* sub = addIFD(*addTag(*ifd1, b, b.longv(330, 600)), b, 600);
  TiffIFD* typed = addIFD(*addTag(*ifd1, b, b.longv(0x014A, 700, 13)), b, 700);
  TiffTag* jpeg = addTag(*ifd1, b, b.at(46, 7, 100, 800));
  jpeg->addFile(std::make_unique<TiffFile>(tsIntel, boLSB, nullptr));
  addIFD(*jpeg->file(0), b, 8);

  std::vector<const TiffIFD*> list;
  root.collectIFDs(list);
  const std::vector<const TiffIFD*> expected{ifd0, ifd1, exif, interop, sub, typed};
  EXPECT_EQ(list, expected);
}

}  // namespace TiffTreeTestFile
