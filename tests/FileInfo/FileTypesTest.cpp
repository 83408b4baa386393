#include "FileInfo/FileTypes.h"

#include "FileInfo/FileTypeTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace FileTypesTestFile {

using namespace FileInf;

TEST(FileTypesTest, EveryRowIsCompleteAndNamedAsItsEnumerator) {
  std::set<std::string> names;
  std::map<std::uint32_t, int> perCategory;
  for (std::uint32_t value = 0; value < fileTypeCount; ++value) {
    const auto type = static_cast<EFileType>(value);
    const FileTypeInfo& row = getFileTypeInfo(type);
    ASSERT_NE(row.name, nullptr) << value;
    ASSERT_NE(row.description, nullptr) << value;
    ASSERT_NE(row.extension, nullptr) << value;
    EXPECT_STRNE(row.description, "") << value;
    EXPECT_STRNE(row.extension, "") << value;
    EXPECT_STREQ(row.name, fileTypeName(type)) << value;
    for (const char* c = row.extension; *c; ++c) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(*c))) << value;
    EXPECT_TRUE(names.insert(row.name).second) << "duplicate name " << row.name;
    ++perCategory[row.category];
  }
  // The first table's 266 rows and the four added after it
  // (tools/file-types-added.md): HEIC and AVIF pictures, Matroska and WebM.
  EXPECT_EQ(fileTypeCount, 270u);
  EXPECT_EQ(static_cast<std::uint32_t>(ftNotSet), 270u);
  const std::map<std::uint32_t, int> expected = {{fcImage, 78},   {fcVideo, 25},   {fcAudio, 29},
                                                  {fcDocument, 119}, {fcArchive, 10}, {fcOther, 9}};
  EXPECT_EQ(perCategory, expected);  // no row is a Text
}

TEST(FileTypesTest, RowsByValue) {
  struct Row { EFileType type; std::uint32_t value; const char* name; EFileCategory category; const char* ext; const char* description; };
  const Row rows[] = {
      {ftUnknown, 0, "Unknown", fcOther, "xxx", "Unknown File"},
      {ftExifJPEG, 4, "ExifJPEG", fcImage, "jpg", "Exif JPEG"},
      {ft3FR, 38, "3FR", fcImage, "3fr", "Hasselblad 3FR Raw Image"},
      {ftM4B, 54, "M4B", fcAudio, "m4b", "Apple iTunes AAC-LC Audio Book"},
      {ft3GP, 52, "3GP", fcVideo, "3gp", "3GPP Multimedia"},
      {ftRIFF, 70, "RIFF", fcOther, "riff", "RIFF Container File"},
      {ftAR, 109, "AR", fcArchive, "a", "Unix ar Archive"},
      {ftICO, 127, "ICO", fcOther, "ico", "Icon"},
      {ftMTS, 132, "MTS", fcVideo, "mts", "MPEG Transport Stream"},
      {ft123, 143, "123", fcDocument, "123", "Lotus 1-2-3 File"},
      {ftDSN, 172, "DSN", fcDocument, "dcn", "Microsoft ODBC Data Source"},
      {ftMapGuidePDB, 211, "MapGuidePDB", fcDocument, "pdb", "Map & Guide Palm Database File"},
      {ftZOO, 265, "ZOO", fcArchive, "zoo", "ZOO Archive"},
      {ftHEIC, 266, "HEIC", fcImage, "heic", "HEIF/HEIC Image"},
      {ftAVIF, 267, "AVIF", fcImage, "avif", "AVIF Image"},
      {ftMKV, 268, "MKV", fcVideo, "mkv", "Matroska Video"},
      {ftWEBM, 269, "WEBM", fcVideo, "webm", "WebM Video"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(static_cast<std::uint32_t>(r.type), r.value);
    const FileTypeInfo& row = getFileTypeInfo(r.type);
    EXPECT_STREQ(row.name, r.name);
    EXPECT_EQ(row.category, static_cast<std::uint32_t>(r.category));
    EXPECT_STREQ(row.extension, r.ext);
    EXPECT_STREQ(row.description, r.description);
  }
}

// The picture loader decodes by these types and relies on their category.
TEST(FileTypesTest, PictureTypesAreImagesExceptIconsAndCursors) {
  const EFileType pictures[] = {
      ftBMP, ftBMPRaw, ftPCX, ftExifJPEG, ftJFIFJPEG, ftGenericJPEG, ftMPO, ftMRW, ftRAF, ftPNG, ftX3F, ftCRW,
      ftNDF, ftKodakCommonInfoRAW, ftGIF, ftPSD, ftCS1, ftIA, ftPhaseOneRawTIF, ftDC2, ftQTK, ftWMF, ftEMF,
      ftTIFF, ftDNG, ftCR2, ftNRW, ftNEF, ftPEF, ftSRF, ftSTI, ftSR2, ftARW, ftKDC, ftK25, ftERF, ftDCR, ft3FR,
      ftFFF, ftMEF, ftMOS, ftHDR, ftORF, ftRW2, ftLeicaPanasonicRAW, ftJP2, ftJPM, ftJPX, ftMAF, ftCR3, ftCDR,
      ftCDT, ftPAT, ftCMX, ftANI, ftDLS, ftWEBP, ftILBM, ftANIM, ftPSP, ftANM, ftCDD, ftCGD, ftCGG, ftCGT,
      ftCV5, ftFH3, ftFH8, ftFH9, ftIMG, ftMAC, ftPIC, ftPP5, ftSFW, ftTEX, ftUPI, ftHEIC, ftAVIF};
  for (EFileType t : pictures) EXPECT_EQ(getFileTypeInfo(t).category, fcImage) << fileTypeName(t);
  EXPECT_EQ(getFileTypeInfo(ftICO).category, fcOther);
  EXPECT_EQ(getFileTypeInfo(ftCUR).category, fcOther);
}

TEST(FileTypesTest, NamesOutsideTheTableAreUnknown) {
  EXPECT_STREQ(fileTypeName(ftNotSet), "<Unknown>");
  EXPECT_STREQ(fileTypeName(static_cast<EFileType>(0xFFFFFFFFu)), "<Unknown>");
  // No row for "not set": the lookup answers the unknown type's row instead of reading past the table.
  EXPECT_EQ(&getFileTypeInfo(ftNotSet), &getFileTypeInfo(ftUnknown));

  EXPECT_STREQ(fileCategoryName(fcImage), "Image");
  EXPECT_STREQ(fileCategoryName(fcText), "Text");
  EXPECT_STREQ(fileCategoryName(fcOther), "Other");
  EXPECT_STREQ(fileCategoryName(static_cast<EFileCategory>(7)), "<Unknown>");
}

TEST(FileTypesTest, ExtensionLookupTakesTheFirstRowIgnoringAsciiCase) {
  const std::pair<const char*, EFileType> cases[] = {
      {"jpg", ftExifJPEG}, {"JPG", ftExifJPEG},  {"Jpg", ftExifJPEG},       {"raw", ftBMPRaw},
      {"Tif", ftPhaseOneRawTIF}, {"dcr", ftDCR}, {"mpg", ftMPEG1},          {"mp4", ftMP4},
      {"mjp", ftMJ2S},    {"ra", ftRMA},          {"mbx", ftEudoraMBX},      {"fts", ftFTS1},
      {"fmt", ftLotusFMT}, {"pdb", ftMapGuidePDB}, {"prc", ftPRC1},          {"123", ft123},
      {"a", ftAR},        {"ZOO", ftZOO},         {"HEIC", ftHEIC},          {"avif", ftAVIF},
      {"mkv", ftMKV},     {"webm", ftWEBM},
      // Not extensions of the table.
      {"", ftUnknown},    {"jpeg", ftUnknown},    {"xxx", ftUnknown},        {".jpg", ftUnknown},
      {"jpg ", ftUnknown}, {"J\xC3\x9CG", ftUnknown},
  };
  for (const auto& [ext, type] : cases) EXPECT_EQ(fileTypeFromExtension(ext), type) << '"' << ext << '"';
}

TEST(FileTypesTest, StreamsTheNumber) {
  std::ostringstream out;
  out << ftPNG << ' ' << ftNotSet << ' ' << std::hex << ftUnknown;
  EXPECT_EQ(out.str(), "10 270 0");
}

}  // namespace FileTypesTestFile
