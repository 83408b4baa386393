// Outside text (file names, labels, metadata) reaches Lua only as data:
// through the variable prologues and through placeholders inside ${...}. Each
// hostile text must come back unchanged and run nothing.

#include "Translation/Translation.h"

#include "FakeManager.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace InjectionTestFile {

using Translation::VariableSet;
using TranslationTestKit::FakeManager;

namespace {

struct HostileCase {
  const char* FName;
  std::string FText;
};

class InjectionTest : public ::testing::TestWithParam<HostileCase> {
protected:
  void SetUp() override {
    ASSERT_TRUE(FEnglish.setEntry("ByPlaceholder", "${return $(v)}"));
    ASSERT_TRUE(FEnglish.setEntry("ByLocal", "${return v}"));
    ASSERT_TRUE(FEnglish.setEntry("ByTable", "${return Vars.v}"));
    ASSERT_TRUE(FEnglish.setEntry("ByGlobal", "${return g}"));
    ASSERT_TRUE(FEnglish.setEntry("ByGlobalPlaceholder", "${return $(g)}"));
    ASSERT_TRUE(FEnglish.setEntry("Referenced", "$(v)"));
    ASSERT_TRUE(FEnglish.setEntry("ByReference", "${return $[Referenced]}"));
    ASSERT_TRUE(FEnglish.setEntry("Concatenated", "${return '<' .. $(v) .. '>'}"));
    ASSERT_TRUE(FEnglish.setEntry("NameOfX", "${for k, v in pairs(Vars) do if v == 'x' then return k end end}"));
    ASSERT_TRUE(FEnglish.setEntry("Pwned", "${return tostring(pwned)}"));
  }

  FakeManager FManager;
  Translation::Translation& FEnglish = FManager.add("en");
};

TEST_P(InjectionTest, TextComesBackUnchangedAndNothingRuns) {
  const std::string& hostile = GetParam().FText;
  VariableSet vars;
  vars.add("v", hostile);
  FManager.FGlobals.replace("g", hostile);
  EXPECT_EQ(FEnglish.expand("ByPlaceholder", vars), hostile);
  EXPECT_EQ(FEnglish.expand("ByLocal", vars), hostile);
  EXPECT_EQ(FEnglish.expand("ByTable", vars), hostile);
  EXPECT_EQ(FEnglish.expand("ByGlobal", vars), hostile);
  EXPECT_EQ(FEnglish.expand("ByGlobalPlaceholder", vars), hostile);
  EXPECT_EQ(FEnglish.expand("ByReference", vars), hostile);
  EXPECT_EQ(FEnglish.expand("Concatenated", vars), "<" + hostile + ">");

  VariableSet named;
  named.add(hostile, "x");
  EXPECT_EQ(FEnglish.expand("NameOfX", named), hostile);

  EXPECT_EQ(FEnglish.expand("Pwned", VariableSet()), "nil");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, InjectionTest,
    ::testing::Values(HostileCase{"Quote", "say \"hi\""}, HostileCase{"SingleQuote", "it's"},
                      HostileCase{"Backslash", "C:\\dir\\"}, HostileCase{"BackslashQuote", "\\\""},
                      HostileCase{"CloseAndRun", "\"); pwned = true --"},
                      HostileCase{"CloseAndRunSingle", "'); pwned = true --"},
                      HostileCase{"LineBreak", "a\npwned = true"}, HostileCase{"CarriageReturn", "a\r\nb\rc"},
                      HostileCase{"Nul", std::string("a\0" "1pwned = true", 15)},
                      HostileCase{"LongBracket", "]] pwned = true --[["}, HostileCase{"Escapes", "\\n\\0\\065"},
                      HostileCase{"Control", "\x01\x1b[31m\x7f"}, HostileCase{"Placeholder", "$(v) ${return 1}"},
                      HostileCase{"Numeral", "0x1F"}, HostileCase{"LeadingZero", "007"},
                      HostileCase{"Keyword", "end"}, HostileCase{"Utf8", "F\xC3\xB6to \xF0\x9F\x93\xB7"},
                      HostileCase{"Empty", ""}),
    [](const auto& info) { return std::string(info.param.FName); });

// Code can reach none of the sandbox's removed parts.
TEST(InjectionSandboxTest, RemovedLibrariesRenderEmpty) {
  TestKit::LogCapture quiet;
  FakeManager manager;
  Translation::Translation& en = manager.add("en");
  const VariableSet vars;
  for (const char* code : {"${return os}", "${return io}", "${return loadstring}", "${return string.dump}",
                           "${return os.exit()}", "${return io.open('/etc/passwd')}", "${return require('os')}",
                           "${return dofile('/etc/passwd')}"}) {
    ASSERT_TRUE(en.setEntry("Code", code));
    const std::string text = en.expand("Code", vars);
    EXPECT_TRUE(text.empty() || text.find("attempt to") != std::string::npos) << code << " gave " << text;
  }
  ASSERT_TRUE(en.setEntry("Code", "${return tostring(os) .. tostring(io) .. tostring(loadstring)}"));
  EXPECT_EQ(en.expand("Code", vars), "nilnilnil");
}

}  // namespace

}  // namespace InjectionTestFile
