// The program's content-type list: one registration per row of the table,
// in its order, each made by its own class; the definition-only rows share
// one class template.
#include "ContentRecognizers/ContentTypeRegistrations.h"

#include "BlockIO/MemoryDataView.h"
#include "ContentAnalysis/ContentRecognizer.h"
#include "ContentAnalysis/ContentTypeRegister.h"
#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/DefinitionOnlyRecognizers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ContentTypeRegistrationsTestFile {

using namespace ContentRecognition;

namespace {

std::uint32_t rowOfClass(const std::string& className) {
  for (std::uint32_t row = 0; row < contentTypeRowCount; ++row)
    if (className == contentTypeClassNames[row]) return row;
  return contentTypeRowCount;
}

bool isDefinitionOnly(const ContentTypeDefinition& d) {
  return d.ValidationMethod == vmSignatureOnly && d.SizeCalculationMethod == scmUntilNextFile &&
         d.Priority == 255 && d.ScanFlags == 0;
}

std::vector<std::uint8_t> bytes(std::size_t n) { return std::vector<std::uint8_t>(n, 0); }

}  // namespace

TEST(ContentTypeRegistrations, ProgramListFollowsTheTableOrder) {
  ContentTypeRegister& reg = defaultContentTypeRegister();
  EXPECT_EQ(&defaultContentTypeRegister(), &reg);
  ASSERT_LE(reg.count(), contentTypeRowCount);

  Utils::MemoryDataView view(std::vector<std::uint8_t>(64, 0));
  std::vector<bool> registered(contentTypeRowCount, false);
  std::uint32_t previousRow = 0;
  for (std::uint32_t i = 0; i < reg.count(); ++i) {
    const ContentTypeRegister::CTRegistration& r = reg.registration(i);
    SCOPED_TRACE(r.ClassName);
    const std::uint32_t row = rowOfClass(r.ClassName);
    ASSERT_LT(row, contentTypeRowCount) << "not a class of the table";
    // Strictly ascending rows: the table's order, each row once. The scan
    // breaks ties between equal priorities by this index, so e.g. Exif JPEG
    // (row 14) goes before Generic JPEG (row 18) with the same signature.
    if (i > 0) {
      EXPECT_GT(row, previousRow);
    }
    previousRow = row;
    registered[row] = true;
    EXPECT_EQ(r.Definition, &contentTypeTable[row]);
    EXPECT_EQ(reg.contentTypeDefinition(i), r.Definition);
    // The factory makes the class of that row, not another one.
    const auto recognizer = reg.createRecognizer(nullptr, i, &view);
    ASSERT_TRUE(recognizer);
    EXPECT_EQ(recognizer->definition(), r.Definition);
  }
  // Every row is there, the definition-only ones with the shared template.
  for (std::uint32_t row = 0; row < contentTypeRowCount; ++row) {
    EXPECT_TRUE(registered[row]) << contentTypeClassNames[row]
                                 << (isDefinitionOnly(contentTypeTable[row]) ? " (definition only)" : "");
  }
}

TEST(ContentTypeRegistrations, DefinitionOnlyRecognizerNeverClaimsAFile) {
  Utils::MemoryDataView view(bytes(64));
  std::unique_ptr<ContentRecognizer> zoo(ContentRecognizerZOO::create(&view));
  EXPECT_EQ(zoo->definition(), &contentTypeTable[ctrZOO]);
  EXPECT_EQ(zoo->fileCount(), 0u);
  bool ok = true;
  EXPECT_EQ(zoo->recognize(ok), ErrorCodes::resOK);
  EXPECT_FALSE(ok);
  EXPECT_EQ(zoo->analyze(), ErrorCodes::resNotImplemented);
  EXPECT_EQ(zoo->fileCount(), 0u);
}

}  // namespace ContentTypeRegistrationsTestFile
