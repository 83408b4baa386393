#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Executables/PortableExecutableParser.h"
#include "FileInfo/HandlerTestKit.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace PortableExecutableParserTestFile {

using namespace FileInf;
using HandlerTestKit::Bytes;

namespace {

struct Section {
  std::uint32_t pointer;
  std::uint32_t size;
};

// "MZ" with e_lfanew 128, "PE\0\0", the file header, an optional header of
// `optionalSize` bytes (zeros) and the section table, padded to `fileSize`.
Bytes image(std::uint16_t characteristics, const std::vector<Section>& sections, std::uint16_t optionalSize = 224,
            std::size_t fileSize = 1024) {
  Bytes b;
  b.text(0, "MZ").le32(60, 128).text(128, "PE").le16(134, static_cast<std::uint16_t>(sections.size()));
  b.le16(148, optionalSize).le16(150, characteristics);
  const std::size_t table = 128 + 4 + 20 + optionalSize;
  for (std::size_t i = 0; i < sections.size(); ++i)
    b.le32(table + 40 * i + 16, sections[i].size).le32(table + 40 * i + 20, sections[i].pointer);
  return b.resize(std::max(b.size(), fileSize));
}

// A PE32 optional header naming a certificate table at `offset`.
Bytes signedImage(std::uint32_t offset, std::uint32_t length, std::uint32_t directories = 16) {
  Bytes b = image(0x0102, {{1024, 4096}});
  return b.le16(152, 0x10B).le32(152 + 92, directories).le32(152 + 96 + 32, offset).le32(152 + 96 + 36, length);
}

struct PECase {
  const char* name;
  Bytes bytes;
  ParseResult result;
  EFileType type;
  std::uint64_t size;
};

class PECases : public ::testing::TestWithParam<PECase> {};

Bytes manySections() {
  Bytes b = image(0x0102, {});
  return b.le16(134, 65535);
}

TEST_P(PECases, MeasuresTheSections) {
  const PECase& c = GetParam();
  Utils::MemoryDataView view(c.bytes.vec());
  PortableExecutableParser parser(view, 0, ~std::uint64_t{0});
  ASSERT_EQ(parser.parse(7), c.result);
  EXPECT_EQ(parser.fileType(), c.type);
  EXPECT_EQ(parser.fileSize(), c.size);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Headers, PECases, ::testing::Values(
    PECase{"Program", image(0x0102, {{1024, 4096}, {5120, 512}}), ParseResult::Parsed, ftEXE, 5632},
    PECase{"Library", image(0x2102, {{1024, 4096}, {5120, 512}}), ParseResult::Parsed, ftDLL, 5632},
    PECase{"OutOfOrder", image(0x0102, {{5120, 512}, {1024, 4096}}), ParseResult::Parsed, ftEXE, 5632},
    PECase{"UninitializedData", image(0x0102, {{1024, 100}, {0, 8192}}), ParseResult::Parsed, ftEXE, 1124},
    PECase{"NoSections", image(0x0102, {}), ParseResult::Parsed, ftEXE, 0},
    // 64-bit: the end is not wrapped to 0x1000.
    PECase{"EndPast4GiB", image(0x0102, {{0xFFFFFFF0, 0x2000}}), ParseResult::Parsed, ftEXE, 0x100001FF0},
    PECase{"CertificateTable", signedImage(5120, 2000), ParseResult::Parsed, ftEXE, 7120},
    PECase{"CertificateInsideSections", signedImage(2048, 100), ParseResult::Parsed, ftEXE, 5120},
    PECase{"TooFewDirectories", signedImage(5120, 2000, 4), ParseResult::Parsed, ftEXE, 5120},
    PECase{"NotExecutable", image(0x2000, {{1024, 4096}}), ParseResult::NotMine, ftNotSet, 0},
    PECase{"NoSignature", Bytes(image(0x0102, {}).vec()).text(128, "NE"), ParseResult::NotMine, ftNotSet, 0},
    PECase{"NotMZ", Bytes(image(0x0102, {}).vec()).text(0, "ZM"), ParseResult::NotMine, ftNotSet, 0},
    PECase{"LfanewPastTheData", Bytes(image(0x0102, {}).vec()).le32(60, 0xFFFFFFF0), ParseResult::CutShort, ftNotSet, 0},
    // 65,535 section headers that the data does not hold: a clean failure.
    PECase{"ManySections", manySections(), ParseResult::CutShort, ftNotSet, 0}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

// Programs from the MinGW-w64 compiler, stripped: the size is the file's
// length, with the certificate table of a signed one, without appended bytes.
TEST(PortableExecutableParserTest, RealPrograms) {
  const std::tuple<std::string, EFileType, std::int64_t> files[] = {
      {TestKit::fixturePath("executables/hello.exe"), ftEXE, 0},
      {TestKit::fixturePath("executables/lib.dll"), ftDLL, 0},
      {TestKit::fixturePath("executables/signed.exe"), ftEXE, 0},
      {TestKit::fixturePath("executables/appended.exe"), ftEXE, 3000},
      {TestKit::samplePath("EXE.exe"), ftEXE, 0},
  };
  for (const auto& [path, type, appended] : files) {
    SCOPED_TRACE(path);
    const auto bytes = TestKit::readFileBytes(path);
    Utils::MemoryDataView view(bytes);
    PortableExecutableParser parser(view, 0, ~std::uint64_t{0});
    ASSERT_EQ(parser.parse(7), ParseResult::Parsed);
    EXPECT_EQ(parser.fileType(), type);
    EXPECT_EQ(parser.fileSize(), bytes.size() - appended);
  }
}

}  // namespace

}  // namespace PortableExecutableParserTestFile
