#include "ContentAnalysis/ContentAnalyzer.h"
#include "ContentAnalysis/ContentType.h"
#include "ContentRecognizers/ContentTypeRegistrations.h"
#include "Engine/Korvex.h"
#include "Support/FakeDevices.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>

namespace KorvexOptionsTestFile {

namespace {

using EngineTest::FakeDeviceManager;
using ErrorCodes::EResult;

TEST(KorvexOptionsTest, RecoversEveryFileTypeOfEveryContentTypeOnceInAscendingOrder) {
  FakeDeviceManager manager;
  VX::Korvex engine(&manager);
  std::set<VX::EFileType> expected;
  ContentRecognition::ContentAnalyzer analyzer(ContentRecognition::defaultContentTypeRegister());
  for (unsigned i = 0; i < analyzer.contentTypeCount(); ++i)
    for (unsigned j = 0; j < analyzer.contentType(i)->fileTypeCount(); ++j)
      expected.insert(analyzer.contentType(i)->fileType(j));

  ASSERT_EQ(engine.getFileTypeCount(), expected.size());
  std::uint32_t index = 0;
  for (VX::EFileType type : expected) {
    EXPECT_EQ(engine.getFileType(index++), type);
    EXPECT_TRUE(engine.isFileTypeEnabled(type));
  }
  EXPECT_THROW(engine.getFileType(engine.getFileTypeCount()), std::out_of_range);

  // Any value is accepted, recoverable or not.
  engine.setFileTypeEnabled(FileInf::ftLNK, false);
  EXPECT_FALSE(engine.isFileTypeEnabled(FileInf::ftLNK));
  engine.setFileTypeEnabled(static_cast<VX::EFileType>(9999), true);
  EXPECT_TRUE(engine.isFileTypeEnabled(static_cast<VX::EFileType>(9999)));
}

struct SetterCase {
  const char* FName;
  std::function<EResult(VX::Korvex&)> FCall;
  EResult FExpected;
};

class KorvexSetterTest : public ::testing::TestWithParam<SetterCase> {};

TEST_P(KorvexSetterTest, AcceptsConsistentValuesOnly) {
  FakeDeviceManager manager;
  VX::Korvex engine(&manager);
  EXPECT_EQ(GetParam().FCall(engine), GetParam().FExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Setters, KorvexSetterTest,
    ::testing::Values(
        SetterCase{"CacheBelowHalfAMebibyte", [](VX::Korvex& e) { return e.setCacheMemoryLimit(0x7FFFF); },
                   ErrorCodes::resInvalidParameter},
        SetterCase{"CacheOfHalfAMebibyte", [](VX::Korvex& e) { return e.setCacheMemoryLimit(0x80000); }, ErrorCodes::resOK},
        SetterCase{"NoRange", [](VX::Korvex& e) { return e.setScanRange(0, 0, 0); }, ErrorCodes::resOK},
        SetterCase{"RangeWithoutBlockSize", [](VX::Korvex& e) { return e.setScanRange(0, 5, 0); },
                   ErrorCodes::resInvalidParameter},
        SetterCase{"RangeBeginWithoutEnd", [](VX::Korvex& e) { return e.setScanRange(512, 5, 0); },
                   ErrorCodes::resInvalidParameter},
        SetterCase{"RangeEndingAtItsBegin", [](VX::Korvex& e) { return e.setScanRange(512, 6, 6); },
                   ErrorCodes::resInvalidParameter},
        SetterCase{"WholeDeviceInBlocks", [](VX::Korvex& e) { return e.setScanRange(512, 0, 0); }, ErrorCodes::resOK},
        SetterCase{"RangeOfOneBlock", [](VX::Korvex& e) { return e.setScanRange(512, 5, 6); }, ErrorCodes::resOK},
        SetterCase{"EmptySectorOffsets", [](VX::Korvex& e) { return e.setSectorOffsets(3, 3); },
                   ErrorCodes::resInvalidParameter},
        SetterCase{"DefaultSectorOffsets", [](VX::Korvex& e) { return e.setSectorOffsets(0, 1); }, ErrorCodes::resOK}),
    [](const auto& i) { return std::string(i.param.FName); });

TEST(KorvexOptionsTest, ARefusedSetterChangesNothing) {
  FakeDeviceManager manager;
  VX::Korvex engine(&manager);
  EXPECT_EQ(engine.getCacheMemoryLimit(), 0x8000000u) << "128 MiB, as the program's setting";
  ASSERT_EQ(engine.setCacheMemoryLimit(0x80000), ErrorCodes::resOK);
  EXPECT_EQ(engine.setCacheMemoryLimit(0x10), ErrorCodes::resInvalidParameter);
  EXPECT_EQ(engine.getCacheMemoryLimit(), 0x80000u);
}

}  // namespace

}  // namespace KorvexOptionsTestFile
