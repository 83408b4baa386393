#include "Recovery/TargetNames.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

namespace TargetNamesTestFile {

namespace {

using VXApp::destinationFileName;
using VXApp::destinationFolderName;
using VXApp::maxDestinationNameBytes;
using VXApp::numberedFileName;

struct NameCase {
  const char* FName;
  std::string FInput;
  std::string FExpected;
};

class DestinationFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DestinationFileNameTest, MapsToANameEveryDestinationTakes) {
  const NameCase& c = GetParam();
  const std::string mapped = destinationFileName(c.FInput);
  EXPECT_EQ(mapped, c.FExpected);
  EXPECT_EQ(destinationFileName(mapped), mapped) << "a mapped name maps to itself";
}

INSTANTIATE_TEST_SUITE_P(
    Names, DestinationFileNameTest,
    ::testing::Values(
        NameCase{"Unchanged", "IMG_0001.JPG", "IMG_0001.JPG"},
        NameCase{"UnicodeKept", "Ünïcode 日本.jpg", "Ünïcode 日本.jpg"},
        NameCase{"LostFirstLetter", "?rchive2.tar", "_rchive2.tar"},
        NameCase{"EveryRefusedCharacter", "a?b*c:d\"e<f>g|h\\i.txt", "a_b_c_d_e_f_g_h_i.txt"},
        NameCase{"Slash", "a/b", "a_b"},
        NameCase{"ControlCharacters", std::string("a\x01" "b\x1F" "c\x7F" "d\tx.txt"), "a_b_c_d_x.txt"},
        NameCase{"TrailingDotsAndSpaces", "name. .", "name___"},
        NameCase{"TrailingDotAfterExtension", "photo.jpg.", "photo.jpg_"},
        NameCase{"InnerDotsAndSpacesKept", "a. b .c", "a. b .c"},
        NameCase{"Empty", "", "_"},
        NameCase{"Dot", ".", "_"},
        NameCase{"DotDot", "..", "__"},
        NameCase{"HiddenFileKept", ".profile", ".profile"},
        NameCase{"ReservedCON", "CON", "_CON"},
        NameCase{"ReservedLowerCase", "nul", "_nul"},
        NameCase{"ReservedWithExtension", "aux.txt", "_aux.txt"},
        NameCase{"ReservedWithTwoExtensions", "Com1.tar.gz", "_Com1.tar.gz"},
        NameCase{"ReservedBeforeSpaces", "PRN  .txt", "_PRN  .txt"},
        NameCase{"ReservedLPT9", "LPT9.log", "_LPT9.log"},
        NameCase{"ReservedSuperscript", "COM\xC2\xB9.txt", "_COM\xC2\xB9.txt"},
        NameCase{"NotReservedCOM0", "COM0.txt", "COM0.txt"},
        NameCase{"NotReservedCOM10", "COM10.txt", "COM10.txt"},
        NameCase{"NotReservedLonger", "CONSOLE.txt", "CONSOLE.txt"},
        NameCase{"NotReservedInside", "my CON.txt", "my CON.txt"},
        NameCase{"StrayContinuationByte", "a\x80z.jpg", "a_z.jpg"},
        NameCase{"Latin1Byte", "caf\xE9.jpg", "caf_.jpg"},
        NameCase{"OverlongSlash", "a\xC0\xAF.jpg", "a__.jpg"},
        NameCase{"Surrogate", "a\xED\xA0\x80.jpg", "a___.jpg"},
        NameCase{"CutSequence", "a\xE6\x97", "a__"},
        NameCase{"FourBytesKept", "\xF0\x9F\x93\xB7.jpg", "\xF0\x9F\x93\xB7.jpg"}),
    [](const auto& info) { return std::string(info.param.FName); });

bool isWellFormedUtf8(const std::string& text) { return destinationFileName(text) == text || text.empty(); }

TEST(DestinationFileNameTest, ShortensTo255BytesKeepingTheExtensionAndWholeCharacters) {
  struct Row {
    const char* FName;
    std::string FBase;
    std::string FExtension;
  };
  const std::string threeByte = "日";  // 3 bytes: 255 - 4 is no multiple of it
  std::string twoByte;  // 60 times "é"
  for (int i = 0; i < 60; ++i) twoByte += "\xC3\xA9";
  std::string manyThreeByte;
  for (int i = 0; i < 120; ++i) manyThreeByte += threeByte;
  const Row rows[] = {
      {"Ascii", std::string(300, 'a'), ".jpg"},
      {"ThreeByteCharacters", manyThreeByte, ".jpeg"},
      {"TwoByteCharacters", std::string(200, 'x') + twoByte, ".mp4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.FName);
    const std::string mapped = destinationFileName(row.FBase + row.FExtension);
    EXPECT_LE(mapped.size(), maxDestinationNameBytes);
    EXPECT_GE(mapped.size(), maxDestinationNameBytes - 3);
    EXPECT_EQ(mapped.substr(mapped.size() - row.FExtension.size()), row.FExtension);
    EXPECT_EQ(mapped.substr(0, mapped.size() - row.FExtension.size()),
              row.FBase.substr(0, mapped.size() - row.FExtension.size()));
    EXPECT_TRUE(isWellFormedUtf8(mapped));
  }
  // A tail too long to be an extension is cut like the rest.
  const std::string noExtension = "a." + std::string(300, 'b');
  EXPECT_EQ(destinationFileName(noExtension), noExtension.substr(0, maxDestinationNameBytes));
  // A cut that leaves a dot or a space at the end still ends in "_".
  const std::string dots = std::string(254, 'a') + ". x" + std::string(40, 'y');
  const std::string cut = destinationFileName(dots);
  EXPECT_EQ(cut, std::string(254, 'a') + "_");
}

TEST(DestinationFolderNameTest, KeepsNoExtensionApart) {
  EXPECT_EQ(destinationFolderName("DCIM"), "DCIM");
  EXPECT_EQ(destinationFolderName("?00CANON"), "_00CANON");
  EXPECT_EQ(destinationFolderName("CON"), "_CON");
  EXPECT_EQ(destinationFolderName("Album. "), "Album__");
  const std::string longName = std::string(250, 'f') + ".folder";
  EXPECT_EQ(destinationFolderName(longName), longName.substr(0, maxDestinationNameBytes));
}

TEST(NumberedFileNameTest, PutsTheNumberBeforeTheExtensionWithinTheLimit) {
  EXPECT_EQ(numberedFileName("IMG_0001.JPG", 2), "IMG_0001 (2).JPG");
  EXPECT_EQ(numberedFileName("README", 10), "README (10)");
  const std::string full = destinationFileName(std::string(300, 'a') + ".jpg");
  const std::string numbered = numberedFileName(full, 3);
  EXPECT_EQ(numbered.size(), maxDestinationNameBytes);
  EXPECT_EQ(numbered.substr(numbered.size() - 8), " (3).jpg");
}

TEST(IsNameRefusalTest, TellsNameErrorsFromOthers) {
  for (const int error : {EINVAL, ENAMETOOLONG, EILSEQ}) EXPECT_TRUE(VXApp::isNameRefusal(error)) << error;
  for (const int error : {ENOSPC, EACCES, EROFS, EIO, EEXIST}) EXPECT_FALSE(VXApp::isNameRefusal(error)) << error;
}

}  // namespace

}  // namespace TargetNamesTestFile
