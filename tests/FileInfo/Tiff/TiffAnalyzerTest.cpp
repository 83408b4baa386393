#include "FileInfo/Tiff/TiffAnalyzer.h"
#include "Foundation/SaturatingMath.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Tiff/TiffParser.h"
#include "TestKit/TiffBytes.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace TiffAnalyzerTestFile {

using namespace FileInf;
using TestKit::TiffBytes;
using TestKit::TiffEntry;

namespace {

struct Analyzed {
  explicit Analyzed(const std::vector<std::uint8_t>& bytes) : view(bytes), parser(view, 0) {
    result = parser.parse();
    if (succeeded(result)) analyzer.emplace(parser, true);
  }
  Utils::MemoryDataView view;
  TiffParser parser;
  ParseResult result;
  std::optional<TiffAnalyzer> analyzer;
};

std::vector<std::string> tokens(const std::string& path) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t at; (at = path.find("::", from)) != std::string::npos; from = at + 2)
    out.push_back(path.substr(from, at - from));
  out.push_back(path.substr(from));
  return out;
}

// A little-endian TIFF whose tags give exactly the tokens of a decision path.
std::vector<std::uint8_t> fileForPath(const std::string& path) {
  static const std::map<std::string, std::string> makes = {
      {"Canon", "Canon"}, {"Eastman Kodak Company", "EASTMAN KODAK COMPANY"}, {"Hasselblad", "Hasselblad"},
      {"JVC", "JVC"}, {"Kodak", "KODAK"}, {"Konica Minolta", "KONICA MINOLTA"}, {"Mamiya", "Mamiya-OP Co.,Ltd."},
      {"Minolta", "Minolta Co., Ltd."}, {"Nikon", "NIKON CORPORATION"}, {"Olympus", "OLYMPUS IMAGING CORP."},
      {"Pentax", "PENTAX Corporation"}, {"Phase One", "Phase One A/S"}, {"Samsung", "SAMSUNG TECHWIN"},
      {"Seiko", "SEIKO EPSON CORP."}, {"Sony", "SONY"}, {"UNHANDLED: foocam", " FooCam "},
  };
  TiffBytes b(true);
  std::vector<TiffEntry> e{b.shorts(0x0FFF, {1})};  // an IFD needs one entry
  std::uint32_t text = 1000;
  const auto ascii = [&](std::uint16_t tag, const std::string& s) {
    e.push_back(b.ascii(tag, s, text));
    text += 64;
  };
  int ifds = 1;
  for (const std::string& t : tokens(path)) {
    if (t == "DNGVersion") e.push_back(b.bytesv(50706, 1, {1, 4, 0, 0}));
    if (t == "C5D8") e.push_back(b.shorts(50648, {0}));
    if (t == "C515") e.push_back(b.shorts(50453, {0}));
    if (t == "DNGPD") e.push_back(b.bytesv(50740, 1, {0, 0, 0, 0}));
    if (t == "DSLR") ascii(272, "DSLR-A100");
    if (t == "Root888ASI") {
      e.push_back(b.longv(34954, 3000));
      b.ifd(3000, {b.shorts(0x100, {1})});
    }
    if (makes.count(t)) ascii(271, makes.at(t));
    if (t.size() == 1 && t[0] >= '1' && t[0] <= '9') ifds = t[0] - '0';
    if (t == "RootImage") {
      e.push_back(b.longv(273, 2000));
      e.push_back(b.longv(279, 10));
    }
    if (t == "9003") ascii(36867, "2004:01:01 00:00:00");
    if (t == "DC25") ascii(305, "DC25 1.0");
    if (t == "Root8606PKTS") ascii(34310, "PKTS-data");
    if (t == "Root85FF") e.push_back(b.shorts(34303, {0}));
    if (t == "Root8602") e.push_back(b.shorts(34306, {0}));
  }
  b.ifd(8, e, ifds > 1 ? 600 : 0);
  for (int k = 1; k < ifds; ++k)
    b.ifd(600 + 100 * (k - 1), {b.shorts(0x100, {1})}, k + 1 < ifds ? 600 + 100 * k : 0);
  b.resize(3200);
  return b.data();
}

}  // namespace

TEST(TiffAnalyzerTest, DecisionPaths) {
  const std::string P = "NoDNGVersion::NoC5D8::NoC515::NoDNGPD::NoDSLR::NoRoot888ASI::";
  const std::string Q = "NoDNGVersion::NoC5D8::NoC515::NoDNGPD::NoDSLR::Root888ASI::";
  const std::pair<std::string, EFileType> keys[] = {
      {"DNGVersion", ftDNG},
      {"NoDNGVersion::C5D8", ftCR2},
      {"NoDNGVersion::NoC5D8::C515", ftSTI},
      {"NoDNGVersion::NoC5D8::NoC515::DNGPD::DSLR", ftARW},
      {"NoDNGVersion::NoC5D8::NoC515::DNGPD::NoDSLR", ftSR2},
      {P + "Canon", ftTIFF},
      {P + "Eastman Kodak Company::1::NoRootImage", ftKDC},
      {P + "Eastman Kodak Company::1::RootImage::9003::DC25", ftK25},
      {P + "Eastman Kodak Company::1::RootImage::9003::NoDC25", ftKDC},
      {P + "Eastman Kodak Company::1::RootImage::No9003", ftKDC},
      {P + "Hasselblad::1", ft3FR},
      {P + "Hasselblad::2", ftFFF},
      {P + "JVC", ftTIFF},
      {P + "Kodak::1::RootImage::9003", ftDCR},
      {P + "Kodak::1::RootImage::No9003", ftTIFF},
      {P + "Konica Minolta", ftTIFF},
      {P + "Mamiya", ftMEF},
      {P + "Minolta", ftTIFF},
      {P + "Nikon::1::NoRootImage", ftNRW},
      {P + "Nikon::1::RootImage", ftNEF},
      {P + "Nikon::2", ftTIFF},
      {P + "NoMake::1::RootImage::No9003::NoDC25::NoRoot8606PKTS::NoRoot85FF", ftTIFF},
      {P + "NoMake::1::RootImage::No9003::NoDC25::NoRoot8606PKTS::Root85FF", ftTIFF},
      {P + "NoMake::1::RootImage::No9003::NoDC25::Root8606PKTS", ftMOS},
      {P + "NoMake::2", ftTIFF},
      {P + "NoMake::3", ftFFF},
      {P + "Olympus", ftTIFF},
      {P + "Pentax", ftPEF},
      {P + "Phase One", ftTIFF},
      {P + "Samsung", ftPEF},
      {P + "Seiko", ftERF},
      {P + "Sony::1", ftTIFF},
      {P + "Sony::2", ftSRF},
      {Q + "NoMake::1::RootImage::No9003::NoDC25::NoRoot8606PKTS", ftHDR},
      {Q + "NoMake::1::RootImage::No9003::NoDC25::Root8606PKTS::Root85FF::NoRoot8602", ftHDR},
      {Q + "NoMake::1::RootImage::No9003::NoDC25::Root8606PKTS::Root85FF::Root8602", ftMOS},
  };
  ASSERT_EQ(std::size(keys), 36u);
  EXPECT_EQ(TiffAnalyzer::decisionTable().size(), 36u);
  for (const auto& [key, type] : keys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(TiffAnalyzer::decisionTable().at(key), type);
    Analyzed a(fileForPath(key));
    ASSERT_NE(a.result, ParseResult::NotMine);
    EXPECT_TRUE(a.analyzer->hasType());
    EXPECT_EQ(a.analyzer->fileType(), type);
  }
  // Paths that leave the table are plain TIFF.
  for (const std::string& key : {P + "UNHANDLED: foocam", P + "Nikon::3", P + "Kodak::2", P + "NoMake::4"}) {
    SCOPED_TRACE(key);
    Analyzed a(fileForPath(key));
    EXPECT_EQ(a.analyzer->fileType(), ftTIFF);
  }
}

TEST(TiffAnalyzerTest, NormalizedMakes) {
  const std::pair<const char*, const char*> makes[] = {
      {" NIKON CORPORATION\t", "Nikon"}, {"KONICA MINOLTA", "Konica Minolta"}, {"Minolta Co., Ltd.", "Minolta"},
      {"Konica Minolta Camera", "UNHANDLED: konica minolta camera"}, {"SONY", "Sony"}, {"Sony Ericsson", "UNHANDLED: sony ericsson"},
      {"SI0", "SI0"}, {"FooCam", "UNHANDLED: foocam"}, {"Leica Camera AG", "Leica"}, {"kodak", "Kodak"},
  };
  for (const auto& [make, normalized] : makes) EXPECT_EQ(TiffAnalyzer::normalizeMake(make), normalized) << make;
  // An absent or blank Make is no make at all.
  TiffBytes b(true);
  b.ifd(8, {b.shorts(0x100, {1}), b.ascii(271, "    ", 200)});
  Analyzed blank(b.data());
  EXPECT_EQ(blank.analyzer->normalizedMake(), "NoMake");
}

TEST(TiffAnalyzerTest, RawHeadersDecideWithoutTags) {
  struct Case {
    const char* header;
    const char* version;  // tag 1 text, null for none
    EFileType type;
  };
  const Case cases[] = {
      {"IIRS", nullptr, ftORF}, {"MMOR", nullptr, ftORF},
      {"IIU\0", "0310", ftRW2},  {"IIU\0", "0210", ftLeicaPanasonicRAW}, {"IIU\0", nullptr, ftLeicaPanasonicRAW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header, 4) + (c.version ? c.version : ""));
    TiffBytes b(c.header[0] == 'I', 8, c.header);
    std::vector<TiffEntry> e{b.shorts(0x100, {1}), b.ascii(271, "Camera", 300)};
    if (c.version) e.push_back(b.bytesv(1, 7, {static_cast<std::uint8_t>(c.version[0]), static_cast<std::uint8_t>(c.version[1]),
                                                static_cast<std::uint8_t>(c.version[2]), static_cast<std::uint8_t>(c.version[3])}));
    b.ifd(8, e);
    Analyzed a(b.data());
    ASSERT_NE(a.result, ParseResult::NotMine);
    EXPECT_EQ(a.analyzer->fileType(), c.type);
  }
}

namespace {

// IFD0 at 8 with the given entries; texts and other values from 1000 on; the
// file is `size` bytes. Bytes placed after the structure go in with put().
struct Raw {
  explicit Raw(bool little = true, const char* header = nullptr) : b(little, 8, header) {}
  Raw& entry(const TiffEntry& e) {
    entries.push_back(e);
    return *this;
  }
  Raw& text(std::uint16_t tag, const std::string& s) {
    entries.push_back(b.ascii(tag, s, next));
    next += 64;
    return *this;
  }
  std::vector<std::uint8_t> bytes(std::size_t size) {
    b.ifd(8, entries);
    b.resize(std::max(size, b.size()));
    for (const auto& [at, data] : puts) b.bytes(at, data);
    return b.data();
  }
  void put(std::size_t at, const std::vector<std::uint8_t>& data) { puts.emplace_back(at, data); }
  void putText(std::size_t at, const std::string& data) { put(at, std::vector<std::uint8_t>(data.begin(), data.end())); }

  TiffBytes b;
  std::vector<TiffEntry> entries{b.shorts(0x0FFF, {1})};
  std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> puts;
  std::uint32_t next = 1000;
};

// The structure's own end (F) of a file built by `raw` before extra bytes are placed.
std::uint64_t structureEnd(Raw raw, std::size_t size) {
  raw.puts.clear();
  Analyzed a(raw.bytes(size));
  return a.parser.getEndOfFile();
}

const std::vector<std::uint8_t> kTinyJpeg{0xFF, 0xD8, 0xFF, 0xD9};

}  // namespace

TEST(TiffAnalyzerSizeTest, Cr2TrailerAndOptionalData) {
  Raw cr2;
  cr2.entry(cr2.b.shorts(50648, {0})).text(271, "Canon").entry(cr2.b.longv(273, 2000)).entry(cr2.b.longv(279, 100));
  const std::uint64_t f = structureEnd(cr2, 2100);
  ASSERT_EQ(f, 2100u);

  struct Case {
    std::uint64_t trailerAt;
    std::uint64_t size;
  };
  for (const Case& c : {Case{f + 100, f + 108}, Case{f + 32760, f + 32768}, Case{f + 32761, f}}) {
    SCOPED_TRACE(c.trailerAt);
    Raw r = cr2;
    r.putText(c.trailerAt, "cbipcbbl");
    Analyzed a(r.bytes(f + 40000));
    EXPECT_EQ(a.analyzer->fileType(), ftCR2);
    EXPECT_EQ(a.analyzer->fileSize(), c.size);
  }

  // Optional data: its length, then a second block ended by FF D9.
  Raw optional = cr2;
  std::string block = "CANON OPTIONAL DATA";
  block.resize(24, '\0');
  optional.putText(f, block);
  optional.put(f + 24, {0, 0, 0x01, 0x00});  // 256 bytes of data
  const std::uint64_t second = f + 28 + 256;
  optional.putText(second, "CANON OPTIONAL DATA");
  optional.put(second + 100, {0xFF, 0xD9});
  Analyzed a(optional.bytes(f + 1000));
  EXPECT_EQ(a.analyzer->fileSize(), second + 102);
}

TEST(TiffAnalyzerSizeTest, SonyPrivateBlock) {
  struct Case {
    const char* name;
    const char* model;
    std::uint32_t distance;  // d: where v lies after the block's fifth byte
    std::uint32_t v;
    bool hasSize;
    std::uint64_t size;
  };
  const std::uint32_t base = 500;  // the SubIFDs value: no IFD there
  const Case cases[] = {
      {"AtTheLimit", "DSLR-A100", 4, 0x10000000 - base, true, 0x10000000},
      {"PastTheLimit", "DSLR-A100", 4, 0x10000000 - base + 1, false, 0},
      {"ValueBeyondTheBlockRead", "NEX-5", 1000, 7000, true, 7500},
      {"A380RoundsUp", "DSLR-A380", 4, 40000 - base, true, 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Raw r;
    r.entry(r.b.longv(330, base)).entry(r.b.bytesv(50740, 1, {0x58, 0x02, 0, 0})).text(272, c.model);  // block at 600
    r.put(600, {0x00, 'M', 'R', 'I'});
    TiffBytes le(true);
    le.u32(0, c.distance);
    le.u32(4, c.v);
    r.put(604, std::vector<std::uint8_t>(le.data().begin(), le.data().begin() + 4));
    r.put(604 + c.distance, std::vector<std::uint8_t>(le.data().begin() + 4, le.data().begin() + 8));
    Analyzed a(r.bytes(2000));
    ASSERT_NE(a.result, ParseResult::NotMine);
    EXPECT_EQ(a.analyzer->fileType(), std::string(c.model).rfind("DSLR", 0) == 0 ? ftARW : ftSR2);
    EXPECT_EQ(a.analyzer->hasSize(), c.hasSize);
    if (c.hasSize) { EXPECT_EQ(a.analyzer->fileSize(), c.size); }
  }
  // Without SubIFDs the rule fails.
  Raw none;
  none.entry(none.b.bytesv(50740, 1, {0x58, 0x02, 0, 0}));
  Analyzed a(none.bytes(2000));
  EXPECT_EQ(a.analyzer->fileType(), ftSR2);
  EXPECT_FALSE(a.analyzer->allOK());
}

TEST(TiffAnalyzerSizeTest, PanasonicVersions) {
  struct Case {
    const char* name;
    const char* version;
    std::uint16_t layout;  // tag 45, 0: none
    const char* model;
    bool raw;  // tags 280, 2, 3
    bool hasSize;
    std::uint64_t size;
  };
  const Case cases[] = {
      {"Version2Layout3", "0210", 3, "DMC-FZ8", false, true, 512},       // 100 + 700 / 1.75, rounded up
      {"Version2Unrounded", "0210", 3, "DMC-LX2", false, true, 500},
      {"Version2Layout2", "0210", 2, "DMC-FZ8", false, true, 1024},      // F (1000) rounded up
      {"Version3", "0310", 0, "DMC-LX3", true, true, 4096 + 16384 * 2},  // 4096 + roundUp(140 x 200 x 8 / 7)
      {"Version3WithoutRawTags", "0310", 0, "DMC-LX3", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Raw r(true, "IIU\0");
    r.entry(r.b.bytesv(1, 7, {static_cast<std::uint8_t>(c.version[0]), static_cast<std::uint8_t>(c.version[1]),
                              static_cast<std::uint8_t>(c.version[2]), static_cast<std::uint8_t>(c.version[3])}));
    r.text(272, c.model);
    if (c.layout) r.entry(r.b.shorts(45, {c.layout}));
    r.entry(r.b.longv(273, 100)).entry(r.b.longv(279, 700));
    if (c.raw) r.entry(r.b.longv(280, 4096)).entry(r.b.shorts(2, {140})).entry(r.b.shorts(3, {200}));
    Analyzed a(r.bytes(1000));
    ASSERT_NE(a.result, ParseResult::NotMine);
    EXPECT_EQ(a.analyzer->hasSize(), c.hasSize);
    if (c.hasSize) { EXPECT_EQ(a.analyzer->fileSize(), c.size); }
  }
}

TEST(TiffAnalyzerSizeTest, AppendedPicturesAndTrailers) {
  // TIFF by Canon: up to two JPEGs within 512 bytes of each other, then 16-byte alignment.
  Raw canon;
  canon.text(271, "Canon").entry(canon.b.longv(273, 1200)).entry(canon.b.longv(279, 100));
  canon.put(1300 + 10, kTinyJpeg);
  canon.put(1314 + 20, kTinyJpeg);
  Analyzed tiff(canon.bytes(4000));
  EXPECT_EQ(tiff.analyzer->fileType(), ftTIFF);
  EXPECT_EQ(tiff.analyzer->fileSize(), Utils::roundUp(1338, 16));

  // DNG: one JPEG after the structure.
  Raw dng;
  dng.entry(dng.b.bytesv(50706, 1, {1, 4, 0, 0})).entry(dng.b.longv(273, 1200)).entry(dng.b.longv(279, 100));
  dng.put(1300 + 500, kTinyJpeg);
  Analyzed d(dng.bytes(4000));
  EXPECT_EQ(d.analyzer->fileType(), ftDNG);
  EXPECT_EQ(d.analyzer->fileSize(), 1804u);
  // A JPEG at a sector start begins the next file.
  Raw dngThenJpeg;
  dngThenJpeg.entry(dngThenJpeg.b.bytesv(50706, 1, {1, 4, 0, 0}))
      .entry(dngThenJpeg.b.longv(273, 1200))
      .entry(dngThenJpeg.b.longv(279, 100));
  dngThenJpeg.put(1536, kTinyJpeg);
  Analyzed next(dngThenJpeg.bytes(4000));
  EXPECT_EQ(next.analyzer->fileSize(), 1300u);

  // NEF: the trailer text within 32 KiB.
  Raw nef;
  nef.text(271, "NIKON CORPORATION").entry(nef.b.longv(273, 1200)).entry(nef.b.longv(279, 100));
  nef.putText(1300 + 20000, "cbipcbbl");
  Analyzed n(nef.bytes(40000));
  EXPECT_EQ(n.analyzer->fileType(), ftNEF);
  EXPECT_EQ(n.analyzer->fileSize(), 21308u);

  // ORF of a C...Z model: from the first strip in 4 KiB units, then a JPEG.
  Raw orf(true, "IIRO");
  orf.text(272, "C5060WZ").text(305, "v5.0").entry(orf.b.at(273, 4, 2, 1500)).entry(orf.b.shorts(279, {50, 50}));
  orf.put(1500, {0xD0, 0x07, 0, 0, 0x02, 0x08, 0, 0});  // strips at 2000 and 2050
  orf.put(2000 + 4096 + 100, kTinyJpeg);
  Analyzed o(orf.bytes(8000));
  EXPECT_EQ(o.analyzer->fileType(), ftORF);
  EXPECT_EQ(o.analyzer->fileSize(), 2000u + 4096 + 100 + 4);
}

TEST(TiffAnalyzerSizeTest, KodakAndHasselbladStrips) {
  // DCR: the compression-65000 strip and 4 KiB after it, in 512-byte units.
  Raw dcr;
  dcr.text(271, "KODAK").text(36867, "2004:01:01 00:00:00");
  dcr.entry(dcr.b.longv(273, 1200)).entry(dcr.b.longv(279, 1000)).entry(dcr.b.longv(259, 65000));
  Analyzed d(dcr.bytes(2200));
  EXPECT_EQ(d.analyzer->fileType(), ftDCR);
  EXPECT_EQ(d.analyzer->fileSize(), 1200u + 1024 + 4096);

  // KDC: a StripOffsets table whose count equals the inline StripByteCounts.
  Raw kdc;
  kdc.text(271, "EASTMAN KODAK COMPANY").entry(kdc.b.at(273, 4, 3, 1500)).entry(kdc.b.shorts(279, {3}));
  Analyzed k(kdc.bytes(2000));
  EXPECT_EQ(k.analyzer->fileType(), ftKDC);
  EXPECT_EQ(k.analyzer->fileSize(), 1503u);

  // 3FR: a complete JPEG strip is measured, in 512-byte units; a cut one by its padded end.
  for (bool complete : {true, false}) {
    SCOPED_TRACE(complete);
    Raw hb;
    hb.text(271, "Hasselblad").entry(hb.b.longv(273, 1200)).entry(hb.b.longv(279, 3000)).entry(hb.b.longv(259, 7));
    if (complete)
      hb.put(1200, std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x04, 0, 0, 0xFF, 0xD9});
    else  // damaged (a DAC marker): found by its padded end marker
      hb.put(1200, std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xCC, 0, 4, 0, 0, 0xFF, 0xD9, 0xFF, 0xFF, 0xFF, 0xFF});
    Analyzed h(hb.bytes(5000));
    EXPECT_EQ(h.analyzer->fileType(), ft3FR);
    EXPECT_EQ(h.analyzer->fileSize(), complete ? 1536u : 2048u);
  }
}

TEST(TiffAnalyzerSizeTest, UnreadableCountsFailTheRuleWithoutThrowing) {
  // SRF: the first StripByteCounts value after the structures; count 0 cannot be read.
  for (std::uint32_t count : {1u, 0u}) {
    SCOPED_TRACE(count);
    Raw srf;
    srf.text(271, "SONY").entry(count ? srf.b.longv(279, 5000) : srf.b.at(279, 4, 0, 0));
    srf.b.ifd(700, {srf.b.shorts(0x100, {1})});
    std::vector<std::uint8_t> bytes = srf.bytes(2000);
    TiffBytes link(true);
    link.u32(0, 700);
    std::copy(link.data().begin(), link.data().begin() + 4, bytes.begin() + 8 + 2 + 12 * srf.entries.size());
    Utils::MemoryDataView view(bytes);
    TiffParser parser(view, 0);
    ASSERT_NE(parser.parse(), ParseResult::NotMine);
    std::optional<TiffAnalyzer> a;
    ASSERT_NO_THROW(a.emplace(parser, true));
    EXPECT_EQ(a->fileType(), ftSRF);
    EXPECT_EQ(a->hasSize(), count == 1);
    if (count == 1) { EXPECT_EQ(a->fileSize(), parser.getEndOfStructures() + 5000); }
  }
}

TEST(TiffAnalyzerTest, AParserWithoutATreeDecidesNothing) {
  Utils::MemoryDataView view(std::vector<std::uint8_t>(64, 0));
  TiffParser parser(view, 0);
  ASSERT_EQ(parser.parse(), ParseResult::NotMine);
  TiffAnalyzer analyzer(parser, true);
  EXPECT_FALSE(analyzer.hasType());
  EXPECT_FALSE(analyzer.allOK());
  EXPECT_EQ(analyzer.fileType(), ftTIFF);
}

}  // namespace TiffAnalyzerTestFile
