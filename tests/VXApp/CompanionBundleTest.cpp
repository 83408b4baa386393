#include "VXApp/CompanionBundle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace CompanionBundleTestFile {

namespace {

TEST(CompanionBundleTest, CutsAfterTheLastAppFolder) {
  struct Case {
    const wchar_t* path;
    std::optional<std::wstring> bundle;
  };
  const Case cases[] = {
      {L"/opt/JQZ.app/Contents/MacOS/jqz", L"/opt/JQZ.app"},
      {L"/opt/Outer.app/Inner.app/Contents/jqz", L"/opt/Outer.app/Inner.app"},
      {L"/usr/bin/jqz", std::nullopt},
      {L"/opt/JQZ.application/jqz", std::nullopt},  // ".app" must end a folder name
      {L"/opt/JQZ.app", std::nullopt},              // the bundle itself, no program inside
      {L"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(VXApp::companionBundle(c.path), c.bundle) << std::wstring(c.path).size();
}

}  // namespace

}  // namespace CompanionBundleTestFile
