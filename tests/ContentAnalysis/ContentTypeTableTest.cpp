// What other parts of the program rely on in the content-type table: its size,
// the shape of the definition-only family, that a file type determines its
// content type, and the rows whose values steer the scan in special ways.
#include "ContentAnalysis/ContentTypeTable.h"

#include "FileInfo/FileTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace ContentTypeTableTestFile {

using namespace ContentRecognition;

namespace {

bool isDefinitionOnly(const ContentTypeDefinition& d) {
  return d.ValidationMethod == vmSignatureOnly && d.SizeCalculationMethod == scmUntilNextFile &&
         d.Priority == 255 && d.ScanFlags == 0;
}

std::vector<std::uint8_t> signatureBytes(const ContentTypeSignature& s) {
  return {s.Bytes, s.Bytes + s.Length};
}

std::set<std::uint32_t> rowsWhere(bool (*pred)(const ContentTypeDefinition&)) {
  std::set<std::uint32_t> rows;
  for (std::uint32_t i = 0; i < contentTypeRowCount; ++i)
    if (pred(contentTypeTable[i])) rows.insert(i);
  return rows;
}

}  // namespace

TEST(ContentTypeTable, HasTheDefinitionOnlyFamilyAndSixtyOwnRecognizers) {
  // The first table's 183 rows and the one added after it
  // (tools/content-types-added.md): Matroska/WebM, with a recognizer of its own.
  ASSERT_EQ(contentTypeRowCount, 184u);
  EXPECT_EQ(ctrMatroska, 183u);
  std::set<std::uint32_t> family;
  for (std::uint32_t i = 59; i <= 182; ++i)
    if (i != 157) family.insert(i);
  EXPECT_EQ(rowsWhere(isDefinitionOnly), family);
  EXPECT_EQ(family.size(), 123u);

  int ownWithRecognizerValidation = 0;
  for (std::uint32_t i = 0; i < contentTypeRowCount; ++i) {
    const ContentTypeDefinition& d = contentTypeTable[i];
    if (isDefinitionOnly(d)) continue;
    EXPECT_EQ(d.SizeCalculationMethod, scmRecognizer) << "row " << i;
    if (d.ValidationMethod == vmRecognizer) ++ownWithRecognizerValidation;
  }
  EXPECT_EQ(ownWithRecognizerValidation, 26);
}

TEST(ContentTypeTable, DefinitionOnlyRowsNameTheirOneFileTypeAfterTheirClass) {
  for (std::uint32_t i : rowsWhere(isDefinitionOnly)) {
    const ContentTypeDefinition& d = contentTypeTable[i];
    SCOPED_TRACE(contentTypeClassNames[i]);
    ASSERT_EQ(signatureCount(d), 1u);
    EXPECT_EQ(d.Signatures[0].Offset, 0u);
    ASSERT_EQ(fileTypeCount(d), 1u);
    EXPECT_EQ(std::string("ContentRecognizer") + FileInf::fileTypeName(d.FileTypes[0]),
              contentTypeClassNames[i]);
  }
}

TEST(ContentTypeTable, EveryFileTypeBelongsToExactlyOneRow) {
  std::vector<int> rowsNaming(FileInf::ftNotSet, 0);
  for (std::uint32_t i = 0; i < contentTypeRowCount; ++i) {
    const ContentTypeDefinition& d = contentTypeTable[i];
    for (std::size_t t = 0; t < fileTypeCount(d); ++t) {
      ASSERT_LT(d.FileTypes[t], FileInf::ftNotSet) << "row " << i;
      ++rowsNaming[d.FileTypes[t]];
    }
    // Nothing hides behind the list's end.
    for (std::size_t t = fileTypeCount(d); t < maxFileTypes; ++t) EXPECT_EQ(d.FileTypes[t], 0u);
  }
  EXPECT_EQ(rowsNaming[FileInf::ftUnknown], 0);
  for (std::uint32_t type = 1; type < FileInf::ftNotSet; ++type)
    EXPECT_EQ(rowsNaming[type], 1) << FileInf::fileTypeName(static_cast<FileInf::EFileType>(type));
}

TEST(ContentTypeTable, RowsAreWellFormed) {
  const std::set<int> priorities{50, 100, 150, 200, 250, 255};
  std::set<std::string> classes;
  for (std::uint32_t i = 0; i < contentTypeRowCount; ++i) {
    const ContentTypeDefinition& d = contentTypeTable[i];
    SCOPED_TRACE(contentTypeClassNames[i]);
    EXPECT_TRUE(classes.insert(contentTypeClassNames[i]).second) << "class name repeated";
    EXPECT_LT(strnlen(d.Name, sizeof d.Name), sizeof d.Name) << "name not terminated";
    EXPECT_GT(std::strlen(d.Name), 0u);
    EXPECT_TRUE(priorities.count(d.Priority));
    EXPECT_LE(d.MinAllowedSize, d.MaxAllowedSize);
    EXPECT_EQ(d.UseRecognizedName, 0);
    EXPECT_EQ(d.ScanFlags & ~std::uint32_t{ctfDisableWithinFile | ctfDefragmentable}, 0u);
    ASSERT_GE(signatureCount(d), 1u);
    for (std::size_t s = 0; s < maxSignatures; ++s) {
      const ContentTypeSignature& sig = d.Signatures[s];
      if (s < signatureCount(d)) {
        EXPECT_LE(sig.Length, maxSignatureLength);
      } else {
        EXPECT_EQ(sig.Length, 0);
        EXPECT_EQ(sig.Offset, 0u);
      }
      for (std::size_t b = sig.Length; b < maxSignatureLength; ++b) EXPECT_EQ(sig.Bytes[b], 0) << "signature " << s;
    }
    for (const ContentTypeOption& o : d.Options) EXPECT_EQ(o.Key, nullptr);
  }
}

TEST(ContentTypeTable, SharedNamesAreTheListedOnes) {
  const std::vector<std::vector<std::uint32_t>> groups{{59, 60},  {62, 141},   {75, 76},   {79, 171},
                                                       {96, 97, 98}, {102, 103}, {131, 132}, {142, 143}};
  // A row outside every group is a group of its own.
  std::vector<std::size_t> groupOf(contentTypeRowCount);
  for (std::uint32_t i = 0; i < contentTypeRowCount; ++i) groupOf[i] = groups.size() + i;
  for (std::size_t g = 0; g < groups.size(); ++g)
    for (std::uint32_t row : groups[g]) groupOf[row] = g;
  for (std::uint32_t i = 0; i < contentTypeRowCount; ++i) {
    for (std::uint32_t j = i + 1; j < contentTypeRowCount; ++j) {
      const bool sameName = std::strcmp(contentTypeTable[i].Name, contentTypeTable[j].Name) == 0;
      EXPECT_EQ(sameName, groupOf[i] == groupOf[j]) << "rows " << i << " and " << j;
    }
  }
}

TEST(ContentTypeTable, ScanFlagsMarkTheReassembledAndSelfSuppressingTypes) {
  std::set<std::uint32_t> defragmentable, disableWithin;
  for (std::uint32_t i = 0; i < contentTypeRowCount; ++i) {
    if (contentTypeTable[i].ScanFlags & ctfDefragmentable) defragmentable.insert(i);
    if (contentTypeTable[i].ScanFlags & ctfDisableWithinFile) disableWithin.insert(i);
  }
  EXPECT_EQ(defragmentable, (std::set<std::uint32_t>{ctrExifJPEG, ctrGenericJPEG, ctrJFIFJPEG, ctrQuickTime}));
  EXPECT_EQ(disableWithin, (std::set<std::uint32_t>{ctrAdvancedAudioCoding, ctrDolbyDigital, ctrMPEG, ctrMPEG3,
                                                     ctrMTS, ctrQuickTime, ctrRedcode, ctrTapeArchive, ctrMatroska}));
}

TEST(ContentTypeTable, SignaturesAwayFromTheCandidateStart) {
  // The tar magic lies far beyond the 32-byte window of a scan position.
  const ContentTypeDefinition& tar = contentTypeTable[ctrTapeArchive];
  ASSERT_EQ(signatureCount(tar), 1u);
  EXPECT_EQ(tar.Signatures[0].Offset, 257u);
  EXPECT_EQ(signatureBytes(tar.Signatures[0]), (std::vector<std::uint8_t>{'u', 's', 't', 'a', 'r'}));

  // QuickTime is only found by its atom type at offset 4; six of them.
  const ContentTypeDefinition& qt = contentTypeTable[ctrQuickTime];
  ASSERT_EQ(signatureCount(qt), 6u);
  const char* atoms[] = {"mdat", "moov", "ftyp", "pnot", "wide", "skip"};
  for (std::size_t s = 0; s < 6; ++s) {
    EXPECT_EQ(qt.Signatures[s].Offset, 4u);
    EXPECT_EQ(signatureBytes(qt.Signatures[s]), std::vector<std::uint8_t>(atoms[s], atoms[s] + 4));
  }
  EXPECT_EQ(qt.MaxAllowedSize, 34359738368ull);  // beyond 32 bits
  EXPECT_EQ(fileTypeCount(qt), 23u);  // the first table's 21, then HEIC and AVIF
  EXPECT_EQ(qt.FileTypes[0], FileInf::ftMOV);
  EXPECT_EQ(qt.FileTypes[20], FileInf::ftCR3);
  EXPECT_EQ(qt.FileTypes[22], FileInf::ftAVIF);

  // A transport stream matches its sync byte at offset 0 or at offset 4.
  const ContentTypeDefinition& mts = contentTypeTable[ctrMTS];
  ASSERT_EQ(signatureCount(mts), 2u);
  EXPECT_EQ(mts.Signatures[0].Offset, 0u);
  EXPECT_EQ(mts.Signatures[1].Offset, 4u);
  EXPECT_EQ(signatureBytes(mts.Signatures[0]), std::vector<std::uint8_t>{0x47});
  EXPECT_EQ(signatureBytes(mts.Signatures[1]), std::vector<std::uint8_t>{0x47});
}

TEST(ContentTypeTable, LongestSignaturesKeepAllTheirBytes) {
  // 32-byte signatures fill the array with no terminator.
  const ContentTypeDefinition& pdb = contentTypeTable[ctrMicrosoftPDB];
  ASSERT_EQ(pdb.Signatures[0].Length, 32);
  EXPECT_EQ(std::memcmp(pdb.Signatures[0].Bytes, "Microsoft C/C++ program database", 32), 0);
  const ContentTypeDefinition& vsd = contentTypeTable[ctrVSD];
  ASSERT_EQ(vsd.Signatures[0].Length, 26);
  EXPECT_EQ(vsd.Signatures[0].Bytes[24], 't');
  EXPECT_EQ(vsd.Signatures[0].Bytes[25], 0);
}

TEST(ContentTypeTable, SearchPatternsBelongToSixRows) {
  struct Expected {
    std::uint32_t row;
    std::vector<std::vector<std::uint8_t>> patterns;
  };
  const std::vector<Expected> expected{
      {ctrCanonCRW, {{'C', 'a', 'n', 'o', 'n'}}},
      {ctrExifJPEG, {{'c', 'b', 'i', 'p', 'c', 'b', 'b', 'l'}, {0xFF, 0xD9}}},
      {ctrFoveonX3F, {{'S', 'E', 'C', 'd'}}},
      {ctrFujifilmRAF, {{0xFF, 0xD8, 0xFF}}},
      {ctrGenericJPEG, {{0xFF, 0xD9}}},
      {ctrNikonNDF, {{0xFF, 0xD9}}},
  };
  std::set<std::uint32_t> withPatterns;
  for (std::uint32_t i = 0; i < contentTypeRowCount; ++i)
    if (searchPatternCount(contentTypeTable[i]) > 0) withPatterns.insert(i);
  std::set<std::uint32_t> expectedRows;
  for (const Expected& e : expected) {
    expectedRows.insert(e.row);
    const ContentTypeDefinition& d = contentTypeTable[e.row];
    ASSERT_EQ(searchPatternCount(d), e.patterns.size()) << contentTypeClassNames[e.row];
    for (std::size_t p = 0; p < e.patterns.size(); ++p) {
      const ContentSearchPattern& sp = d.SearchPatterns[p];
      EXPECT_EQ(std::vector<std::uint8_t>(sp.Bytes, sp.Bytes + sp.Length), e.patterns[p]);
    }
  }
  EXPECT_EQ(withPatterns, expectedRows);
}

TEST(ContentTypeTable, RowsByValue) {
  const ContentTypeDefinition& bmp = contentTypeTable[ctrBitmap];
  EXPECT_STREQ(bmp.Name, "Windows Bitmap");
  EXPECT_EQ(bmp.Priority, 250);
  EXPECT_EQ(bmp.ValidationMethod, vmRecognizer);
  EXPECT_EQ(bmp.MinAllowedSize, 512u);
  EXPECT_EQ(bmp.MaxAllowedSize, 134217728u);
  EXPECT_EQ(fileTypeCount(bmp), 2u);
  EXPECT_EQ(bmp.FileTypes[1], FileInf::ftBMPRaw);

  const ContentTypeDefinition& url = contentTypeTable[ctrURL];
  EXPECT_EQ(url.MinAllowedSize, 12u);
  EXPECT_EQ(url.MaxAllowedSize, 512u);
  EXPECT_EQ(url.FileTypes[0], FileInf::ftURL);

  EXPECT_STREQ(contentTypeClassNames[ctrZOO], "ContentRecognizerZOO");
  EXPECT_EQ(ctrZOO, 182u);
  EXPECT_EQ(ctrScratch1, 157u);
  EXPECT_EQ(contentTypeTable[ctrScratch1].Priority, 50);
  EXPECT_EQ(contentTypeTable[ctrPortableNetworkGraphics].Priority, 50);
}

}  // namespace ContentTypeTableTestFile
