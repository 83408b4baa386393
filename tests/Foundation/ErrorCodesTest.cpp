#include "Foundation/ErrorCodes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace ErrorCodesTestFile {

using namespace ErrorCodes;

TEST(ErrorCodesTest, NamesFollowTheProgramWideNumbering) {
  struct Row { EResult value; int number; const char* name; };
  const Row rows[] = {
      {resOK, 0, "resOK"},
      {resNotImplemented, 1, "resNotImplemented"},
      {resNotFound, 9, "resNotFound"},
      {resDataViewError, 20, "resDataViewError"},
      {resOutOfSpace, 29, "resOutOfSpace"},
      {resUnsupportedDevice, 38, "resUnsupportedDevice"},
      {resDestinationOnScannedDevice, 39, "resDestinationOnScannedDevice"},
      {resSourceChanged, 40, "resSourceChanged"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(static_cast<int>(r.value), r.number) << r.name;
    EXPECT_STREQ(resultAsString(r.value), r.name);
  }
}

TEST(ErrorCodesTest, EveryKnownValueHasADistinctNameAndOthersAreUnknown) {
  for (int i = 0; i < resultCount; ++i) {
    const std::string name = resultAsString(static_cast<EResult>(i));
    EXPECT_EQ(name.rfind("res", 0), 0u) << i;
    for (int j = 0; j < i; ++j) EXPECT_NE(name, resultAsString(static_cast<EResult>(j)));
  }
  EXPECT_STREQ(resultAsString(static_cast<EResult>(41)), "<Unknown>");
  EXPECT_STREQ(resultAsString(static_cast<EResult>(-1)), "<Unknown>");
}

TEST(ErrorCodesTest, MapsOperatingSystemErrors) {
  EXPECT_EQ(Utils::mapOSError(ENOENT), resNotFound);
  EXPECT_EQ(Utils::mapOSError(EINVAL), resInvalidParameter);
  EXPECT_EQ(Utils::mapOSError(ENOTTY), resInvalidRequestType);
  EXPECT_EQ(Utils::mapOSError(0), resUnhandledOSError);
  EXPECT_EQ(Utils::mapOSError(EIO), resUnhandledOSError);
}

}  // namespace ErrorCodesTestFile
