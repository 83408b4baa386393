#include "FileInfo/CameraRaw/FileTypeCanonCRW.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace CanonCRWTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

using Data = std::vector<std::uint8_t>;

// One directory record: its data is stored in the heap, or (inRecord) the
// value sits in the record's length field.
struct Rec {
  std::uint16_t tag;
  Data data;
  bool inRecord = false;
  std::uint32_t value = 0;
};

// A heap: the records' data, the directory, then the directory's offset.
Data heap(const std::vector<Rec>& records) {
  Bytes b;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> placed;  // length, offset
  for (const Rec& r : records) {
    if (r.inRecord) {
      placed.emplace_back(r.value, 0);
      continue;
    }
    const auto at = static_cast<std::uint32_t>(b.size());
    for (std::size_t i = 0; i < r.data.size(); ++i) b.u8(at + i, r.data[i]);
    placed.emplace_back(static_cast<std::uint32_t>(r.data.size()), at);
  }
  const auto dir = static_cast<std::uint32_t>(b.size());
  b.le16(dir, static_cast<std::uint16_t>(records.size()));
  for (std::size_t i = 0; i < records.size(); ++i) {
    b.le16(dir + 2 + 10 * i, records[i].tag).le32(dir + 4 + 10 * i, placed[i].first).le32(dir + 8 + 10 * i, placed[i].second);
  }
  return b.le32(b.size(), dir);
}

Data crw(const std::vector<Rec>& root) {
  Bytes b;
  b.text(0, "II").le32(2, 26).text(6, "HEAPCCDR").le32(14, 0x10002).resize(26);
  Data out = b.vec();
  const Data h = heap(root);
  out.insert(out.end(), h.begin(), h.end());
  return out;
}

Data text(const std::string& s) { return {s.begin(), s.end()}; }

Data u16s(std::initializer_list<std::pair<int, std::uint16_t>> values, std::size_t count) {
  Bytes b(2 * count);
  for (const auto& [i, v] : values) b.le16(2 * i, v);
  return b.vec();
}

Data u32(std::uint32_t v) { return TestKit::le32(v); }

Rec subheap(std::vector<Rec> records) { return {0x300A, heap(records)}; }

std::string analyzed(const Data& file) {
  const Analysis a = analyzeBytes(&FileTypeCanonCRW::create, file);
  if (a.outcome == Outcome::rejected) return "<rejected>";
  if (a.outcome == Outcome::dataAccessError) return "<data access error>";
  return present(a.info);
}

constexpr const char* base = "FileType=CRW; ByteOrder=LSB";

}  // namespace

TEST(CanonCRWTest, RealFileThroughIdentification) {
  const auto bytes = TestKit::readFileBytes(TestKit::samplePath("CanonRaw.crw"));
  EXPECT_EQ(present(*getFileInformation(bytes.data(), bytes.size())),
            "FileType=CRW; FileSize=6816; ByteOrder=LSB; DeviceBrand=Canon; DeviceModel=Canon EOS DIGITAL REBEL; "
            "OriginalFileName=CRW_1602.CRW; TimeStamp=2003:11:10 17:39:26; Width=3072; Height=2048; "
            "ISOSpeedRatings=100; ExposureTime=1/60; FNumber=3.5");
}

TEST(CanonCRWTest, RecordsGiveTheirElements) {
  const struct {
    const char* name;
    std::vector<Rec> records;
    std::string elements;  // behind the type and byte order
  } cases[] = {
      {"MakeAndModel", {{0x080A, text(std::string("Canon\0Canon EOS D30\0", 20))}},
       "; DeviceBrand=Canon; DeviceModel=Canon EOS D30"},
      {"ModelOnly", {{0x080A, text(std::string("\0X\0", 3))}}, "; DeviceModel=X"},
      {"MakeWithoutNul", {{0x080A, text("Canon")}}, "; DeviceBrand=Canon"},
      {"FileName", {{0x0816, text(std::string("IMG_1.CRW\0junk", 14))}}, "; OriginalFileName=IMG_1.CRW"},
      {"EmptyFileName", {{0x0816, text(std::string("\0IMG", 4))}}, ""},
      {"Iso100Aperture16", {{0x102A, u16s({{2, 160}, {4, 256}, {5, 160}}, 34)}},
       "; ISOSpeedRatings=100; ExposureTime=1/32; FNumber=16.0"},
      {"Iso200RoundedExposure", {{0x102A, u16s({{2, 192}, {5, 224}}, 34)}}, "; ISOSpeedRatings=200; ExposureTime=1/130"},
      {"SecondChoices", {{0x102A, u16s({{21, 192}, {22, 224}}, 34)}}, "; ExposureTime=1/120; FNumber=8.0"},
      // Powers beyond 32 bits saturate instead of overflowing.
      {"HugeApex", {{0x102A, u16s({{2, 0xFFFF}, {5, 0xFFFF}}, 34)}},
       "; ISOSpeedRatings=4294967295; ExposureTime=1/4300000000"},
      {"SensorEdges", {{0x1031, u16s({{1, 3000}, {2, 2000}, {5, 10}, {6, 5}, {7, 2999}, {8, 1004}}, 13)}},
       "; Width=2990; Height=1000"},
      {"SensorRightNotBelowWidth", {{0x1031, u16s({{1, 3000}, {2, 2000}, {5, 10}, {6, 5}, {7, 3000}, {8, 5}}, 13)}}, ""},
      {"CaptureTimeZero", {{0x180E, u32(0)}}, "; TimeStamp=1970:01:01 00:00:00"},
      {"CaptureTimeInRecord", {{0x580E, {}, true, 86400}}, "; TimeStamp=1970:01:02 00:00:00"},
      // Depth first: the subheap's time is set first, the root's later record wins.
      {"LaterTimeWins", {subheap({{0x580E, {}, true, 86400}}), {0x180E, u32(3600)}}, "; TimeStamp=1970:01:01 01:00:00"},
      {"SubheapValuesKept", {subheap({{0x080A, text(std::string("Canon\0M\0", 8))}}), {0x102A, u16s({}, 34)}},
       "; DeviceBrand=Canon; DeviceModel=M"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(analyzed(crw(c.records)), std::string(base) + c.elements);
  }
}

TEST(CanonCRWTest, RootDirectoryChecks) {
  const Data good = crw({{0x0816, text("A.CRW")}});
  const std::size_t z = good.size();
  auto withRootOffset = [&good](std::uint32_t d) { return Bytes(good).le32(good.size() - 4, d).vec(); };
  EXPECT_EQ(analyzed(good), std::string(base) + "; OriginalFileName=A.CRW");
  EXPECT_EQ(analyzed(withRootOffset(static_cast<std::uint32_t>(z - 4))), "<rejected>");
  EXPECT_EQ(analyzed(withRootOffset(0xFFFFFFFF)), "<rejected>");

  // A root offset the heap walk refuses (not below L - 4 = Z - 30): accepted,
  // nothing read. At D = Z - 29 the count is read from D's own bytes (3).
  Bytes late(Data(crw({})));
  late.resize(1000).le32(996, 971);
  EXPECT_EQ(analyzed(late.vec()), base);

  // 10 N + 6 fits the file but D + 10 N + 6 does not: accepted without a walk.
  Bytes wide(Data(crw({})));
  wide.resize(26 + 200).le32(26 + 196, 100).le16(26 + 100, 13);
  EXPECT_EQ(analyzed(wide.vec()), base);

  // D + 10 N + 6 fits, but the records (from 26 + D + 2) run past the data.
  Bytes past(Data(crw({})));
  past.resize(26 + 40).le32(26 + 36, 20).le16(26 + 20, 4);
  EXPECT_EQ(analyzed(past.vec()), "<data access error>");
}

// Damaged trees stay bounded: a subheap that leads back to a heap being
// walked is not walked again, nesting stops at 64 levels, and a record's
// length cannot make a read larger than the file.
TEST(CanonCRWTest, DamagedTreesStayBounded) {
  // Three records describing the root heap itself (offset 0, length Z - 26):
  // without remembering the heaps walked, the depth limit alone would allow
  // 3^64 walks.
  Data cyclic = crw({{0x300A, Data(4)}, {0x300A, Data(4)}, {0x300A, Data(4)}, {0x0816, text("LOOP.CRW")}});
  const auto rootLength = static_cast<std::uint32_t>(cyclic.size() - 26);
  const std::size_t dir = 26 + Bytes(cyclic).vec()[cyclic.size() - 4];
  Bytes patched(cyclic);
  for (int i = 0; i < 3; ++i) patched.le32(dir + 4 + 10 * i, rootLength).le32(dir + 8 + 10 * i, 0);
  EXPECT_EQ(analyzed(patched.vec()), std::string(base) + "; OriginalFileName=LOOP.CRW");

  // 70 nested heaps: the make at depth 63 is read, the file name at depth 64 is not.
  std::vector<Rec> inner = {{0x0816, text("DEEP.CRW")}};
  for (int depth = 64; depth >= 1; --depth) {
    std::vector<Rec> level = {subheap(inner)};
    if (depth == 63) level.push_back({0x080A, text("Deep")});
    inner = level;
  }
  EXPECT_EQ(analyzed(crw(inner)), std::string(base) + "; DeviceBrand=Deep");

  // A text record whose length runs far past the file takes what is there.
  Data huge = crw({{0x0816, text(std::string("END.CRW\0", 8))}});
  const std::size_t hugeDir = 26 + Bytes(huge).vec()[huge.size() - 4];
  huge = Bytes(huge).le32(hugeDir + 4, 0xFFFFFFF0).vec();
  EXPECT_EQ(analyzed(huge), std::string(base) + "; OriginalFileName=END.CRW");
  // One that starts beyond the file is still a read past the data.
  huge = Bytes(huge).le32(hugeDir + 8, 0x7FFFFFFF).vec();
  EXPECT_EQ(analyzed(huge), "<data access error>");
}

}  // namespace CanonCRWTestFile
