#include "Foundation/Log.h"

#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iomanip>
#include <stdexcept>
#include <string>
#include <vector>

namespace ObjectLogLineTestFile {

namespace LineFixture {
enum class EState { stIdle = 1, stScanning = 31 };
std::ostream& operator<<(std::ostream& out, EState state) { return out << static_cast<int>(state); }
enum EPlain { plA = 2 };
}  // namespace LineFixture

namespace {

using Log::ObjectLogLine;
using Log::ObjectLogLineLabel;
using Log::ObjectLogLineOptionalSpace;

struct MessageCase {
  const char* FName;
  std::function<void(ObjectLogLine&)> FBuild;
  std::string FExpected;
};

class ObjectLogLineMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ObjectLogLineMessageTest, BuildsTheMessage) {
  TestKit::LogCapture capture;
  {
    ObjectLogLine line("f", "src/F.cpp", 1, Log::llInfo);
    GetParam().FBuild(line);
  }
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0], ": " + GetParam().FExpected);
}

const ObjectLogLineOptionalSpace space;

INSTANTIATE_TEST_SUITE_P(
    Parts, ObjectLogLineMessageTest,
    ::testing::Values(
        MessageCase{"PartsBackToBack", [](ObjectLogLine& l) { l << "Ignoring " << 3 << "x" << 'y'; }, "Ignoring 3xy"},
        MessageCase{"EmptyTextKeepsTheBlankPending",
                    [](ObjectLogLine& l) { l << "a" << space << "" << std::string() << "b"; }, "a b"},
        MessageCase{"TextStartingWithBlankGetsNoSecond", [](ObjectLogLine& l) { l << "a" << space << " b"; }, "a b"},
        MessageCase{"BlankCharacterAfterOptionalSpace", [](ObjectLogLine& l) { l << "a" << space << ' ' << "b"; },
                    "a b"},
        MessageCase{"NumberTakesThePendingBlank", [](ObjectLogLine& l) { l << "a" << space << 7; }, "a 7"},
        MessageCase{"LabelledPairs",
                    [](ObjectLogLine& l) {
                      l << ObjectLogLineLabel("VID") << std::hex << 0x5ac << space << ObjectLogLineLabel("PID")
                        << 0x12 << space << std::dec << ObjectLogLineLabel("Dev") << "sda" << space;
                    },
                    "VID=0x5ac PID=0x12 Dev=sda"},
        MessageCase{"HexShowsBaseThenDecimal", [](ObjectLogLine& l) { l << std::hex << 255 << " " << std::dec << 255; },
                    "0xff 255"},
        MessageCase{"BracketsAndBackslashEscaped", [](ObjectLogLine& l) { l << std::string("a[b]c\\d 'e'"); },
                    "a\\[b\\]c\\\\d 'e'"},
        // A line break taken from a file must not start a line of its own;
        // the program's own literal text is written as it is.
        MessageCase{"ControlBytesEscaped", [](ObjectLogLine& l) { l << std::string("a\nb\r\x7F\x01\\x") << "\n"; },
                    "a\\x0ab\\x0d\\x7f\\x01\\\\x\n"},
        MessageCase{"LabelAndCharNotEscaped", [](ObjectLogLine& l) { l << ObjectLogLineLabel("a[") << '['; }, "a[=["},
        MessageCase{"NullTexts",
                    [](ObjectLogLine& l) {
                      l << static_cast<const char*>(nullptr) << static_cast<const wchar_t*>(nullptr);
                    },
                    "<null><null>"},
        MessageCase{"WideTextAsUtf8UpToNul",
                    [](ObjectLogLine& l) { l << std::wstring(L"Gr\u00FC\u00DFe\0rest", 10) << L"\u20AC"; },
                    "Gr\xC3\xBC\xC3\x9F" "e\xE2\x82\xAC"},
        MessageCase{"Booleans", [](ObjectLogLine& l) { l << true << "/" << false; }, "true/false"},
        MessageCase{"BytesAreNumbers",
                    [](ObjectLogLine& l) {
                      l << std::uint8_t{65} << " " << std::hex << static_cast<unsigned char>(0x41) << " " << std::dec
                        << std::int8_t{-2};
                    },
                    "65 0x41 -2"},
        MessageCase{"SixtyFourBitValues",
                    [](ObjectLogLine& l) { l << std::uint64_t{18446744073709551615ULL} << " " << std::int64_t{-5}; },
                    "18446744073709551615 -5"},
        MessageCase{"Exception", [](ObjectLogLine& l) { l << "E: " << std::runtime_error("bad [x]"); },
                    "E: bad \\[x\\]"},
        MessageCase{"FieldWidthPadsNothing", [](ObjectLogLine& l) { l << "a" << std::setw(8) << "b" << 5; }, "ab5"},
        MessageCase{"EnumThroughItsOperatorInHex",
                    [](ObjectLogLine& l) { l << std::hex << LineFixture::EState::stScanning; }, "0x1f"},
        MessageCase{"PlainEnumAsNumber", [](ObjectLogLine& l) { l << LineFixture::plA; }, "2"},
        MessageCase{"DumpedValueTakesThePendingBlank",
                    [](ObjectLogLine& l) { l << "v" << space << std::vector<std::string>{"a b", "c"}; },
                    "v [(list:2) 'a b' c]"}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(ObjectLogLineTest, SendsExactlyOnceWhenTheStatementEnds) {
  TestKit::LogCapture capture;
  LOGG_INFO << "one";
  EXPECT_EQ(capture.messages().size(), 1u);
  {
    ObjectLogLine line("f", "src/F.cpp", 1, Log::llInfo);
    line << "two";
    EXPECT_EQ(capture.messages().size(), 1u);
  }
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{"this=[Global:]: one", ": two"}));
}

// A sink that throws must not take the logging statement down with it.
class ThrowingSink : public Log::LogDispatcher {
public:
  void dispatch(const Log::Loggable&) override { throw std::runtime_error("disk full"); }
  void flush() override {}
};

TEST(ObjectLogLineTest, AFailingSinkDoesNotThrowIntoTheCaller) {
  const auto previous = Log::globalDispatcher;
  Log::globalDispatcher = std::make_shared<ThrowingSink>();
  EXPECT_NO_THROW({ LOGG_ERROR << "lost"; });
  Log::globalDispatcher = previous;
}

TEST(ObjectLogLineTest, MacroBindsToItsOwnIfWithoutBraces) {
  TestKit::LogCapture capture;
  bool elseTaken = false;
  for (bool condition : {true, false}) {
    if (condition)
      LOGG_INFO << "taken";
    else
      elseTaken = true;
  }
  EXPECT_TRUE(elseTaken);
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{"this=[Global:]: taken"}));
}

}  // namespace

}  // namespace ObjectLogLineTestFile
