#include "Foundation/Log.h"

#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ObjectLoggerTestFile {

namespace DumpFixture {

struct Leaf {
  int FValue = 4;
  void log(Log::ObjectLogger& logger) const { Log::logField(logger, "FValue", FValue); }
};

enum class EKind { kA = 0, kB = 26 };
std::ostream& operator<<(std::ostream& out, EKind kind) { return out << static_cast<int>(kind); }

// Dumped through a free function found next to the type.
struct Extent {
  std::uint64_t FStart = 0x200;
  std::uint64_t FLength = 16;
};
void log(Log::ObjectLogger& logger, const Extent& extent) {
  Log::logField(logger, "FStart", extent.FStart);
  Log::logField(logger, "FLength", extent.FLength);
}

class Device {
public:
  virtual ~Device() = default;
  virtual void log(Log::ObjectLogger& logger) const { Log::logField(logger, "FIdentifier", FIdentifier); }
  std::string FIdentifier = "sda";
};
class ImageDevice : public Device {
public:
  void log(Log::ObjectLogger& logger) const override {
    Device::log(logger);
    Log::logField(logger, "FPath", FPath);
  }
  std::string FPath = "/tmp/a b.img";
};

struct Holder {
  std::vector<int> FList;
  std::vector<int> FSections;
  std::map<int, std::string> FNames;
  void log(Log::ObjectLogger& logger) const {
    Log::logField(logger, "FList", FList);
    Log::logField(logger, "FSections", FSections, true);
    Log::logField(logger, "FNames", FNames);
  }
};

struct Nested {
  std::vector<std::vector<int>> FRows;
  bool FDetailed = false;
  void log(Log::ObjectLogger& logger) const { Log::logField(logger, "FRows", FRows, FDetailed); }
};

struct Node {
  std::shared_ptr<Leaf> FA;
  std::shared_ptr<Leaf> FB;
  void log(Log::ObjectLogger& logger) const {
    Log::logField(logger, "FA", FA);
    Log::logField(logger, "FB", FB);
  }
};

}  // namespace DumpFixture

namespace {

using namespace DumpFixture;

template <typename T>
std::string dump(const T& value) {
  std::ostringstream out;
  Log::ObjectLogger logger(out);
  Log::logValue(logger, value);
  return out.str();
}

template <typename T>
std::string field(const char* name, const T& value, bool detailed = false) {
  std::ostringstream out;
  Log::ObjectLogger logger(out);
  Log::logField(logger, name, value, detailed);
  return out.str();
}

TEST(ObjectLoggerTest, FieldNamesDropTheFOnlyBeforeAnUpperCaseLetter) {
  EXPECT_EQ(field("FState", 1), " State=1");
  EXPECT_EQ(field("FFileType", 1), " FileType=1");
  EXPECT_EQ(field("Flags", 1), " Flags=1");
  EXPECT_EQ(field("F", 1), " F=1");
  EXPECT_EQ(field("Fx", 1), " Fx=1");
}

TEST(ObjectLoggerTest, ValueTextsAreQuotedAndEscaped) {
  const struct {
    std::string text;
    std::string expected;
  } rows[] = {
      {"plain", "plain"},
      {"two words", "'two words'"},
      {"it's", "it\\'s"},
      {"it's here", "'it\\'s here'"},
      {"[x]\\", "\\[x\\]\\\\"},
      {"", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(dump(r.text), r.expected) << r.text;
}

TEST(ObjectLoggerTest, CollectionsShowTheirCountAndAtMostFiveEntriesUnlessDetailed) {
  Holder h;
  h.FList = {1, 2, 3, 4, 5, 6, 7};
  h.FSections = {1, 2, 3, 4, 5, 6, 7};
  h.FNames = {{1, "a"}, {2, "b c"}};
  EXPECT_EQ(dump(h),
            "[Holder: List=[(list:7) 1 2 3 4 5] Sections=[(list:7) 1 2 3 4 5 6 7] Names=[(map:2) 1=a 2='b c']]");

  std::map<int, int> six;
  for (int i = 0; i < 6; ++i) six[i] = i * 10;
  EXPECT_EQ(dump(six), "[(map:6) 0=0 1=10 2=20 3=30 4=40]");
  EXPECT_EQ(dump(std::map<int, int>()), "[(map:0)]");
  EXPECT_EQ(dump(std::vector<int>()), "[(list:0)]");
}

TEST(ObjectLoggerTest, DetailLastsForEverythingInsideTheFieldAndEndsWithIt) {
  Nested n;
  n.FRows = {{1, 2, 3, 4, 5, 6}};
  EXPECT_EQ(dump(n), "[Nested: Rows=[(list:1) [(list:6) 1 2 3 4 5]]]");
  n.FDetailed = true;
  EXPECT_EQ(dump(n), "[Nested: Rows=[(list:1) [(list:6) 1 2 3 4 5 6]]]");

  // A detailed field followed by a plain one: the plain one is cut again.
  std::ostringstream out;
  Log::ObjectLogger logger(out);
  const std::vector<int> seven = {1, 2, 3, 4, 5, 6, 7};
  Log::logField(logger, "FA", seven, true);
  Log::logField(logger, "FB", seven);
  EXPECT_EQ(out.str(), " A=[(list:7) 1 2 3 4 5 6 7] B=[(list:7) 1 2 3 4 5]");
}

TEST(ObjectLoggerTest, PointersShowTheirPointeeOrNull) {
  Node node;
  EXPECT_EQ(dump(node), "[Node: A=null B=null]");
  node.FA = std::make_shared<Leaf>();
  EXPECT_EQ(dump(node), "[Node: A=[Leaf: Value=4] B=null]");

  const int seven = 7;
  const int* present = &seven;
  const int* absent = nullptr;
  EXPECT_EQ(dump(present), "7");
  EXPECT_EQ(dump(absent), "null");
  EXPECT_EQ(dump(std::make_unique<Leaf>()), "[Leaf: Value=4]");
  EXPECT_EQ(dump(std::unique_ptr<Leaf>()), "null");
  EXPECT_EQ(dump(static_cast<const char*>(nullptr)), "<null>");
  EXPECT_EQ(dump("a text"), "'a text'");
}

TEST(ObjectLoggerTest, ObjectsAreNamedByTheirDynamicClass) {
  ImageDevice image;
  const Device& device = image;
  EXPECT_EQ(dump(device), "[ImageDevice: Identifier=sda Path='/tmp/a b.img']");
  EXPECT_EQ(dump(Extent()), "[Extent: Start=512 Length=16]");
  std::vector<const Device*> devices = {&image, nullptr};
  EXPECT_EQ(dump(devices), "[(list:2) [ImageDevice: Identifier=sda Path='/tmp/a b.img'] null]");
}

TEST(ObjectLoggerTest, ValuesFollowTheTargetStreamFormat) {
  std::ostringstream out;
  Log::ObjectLogger logger(out);
  logger << std::hex;
  Log::logField(logger, "FKind", EKind::kB);
  Log::logField(logger, "FByte", std::uint8_t{10});
  Log::logField(logger, "FName", std::wstring(L"\u00E9t\u00E9"));
  EXPECT_EQ(out.str(), " Kind=0x1a Byte=0xa Name=\xC3\xA9t\xC3\xA9");
}

TEST(ObjectLoggerTest, LineInstanceIsTheObjectDump) {
  TestKit::LogCapture capture;
  Holder h;
  h.FNames = {{3, "x"}};
  Log::ObjectLogLine("f", "src/F.cpp", 1, Log::llInfo).setLoggingInstance(h) << "done";
  EXPECT_EQ(capture.messages(),
            (std::vector<std::string>{"this=[Holder: List=[(list:0)] Sections=[(list:0)] Names=[(map:1) 3=x]]: done"}));
}

std::string addressOf(const void* p) {
  std::ostringstream out;
  out << p;
  return out.str();
}

TEST(ObjectLoggerMultiLineTest, IndentsNestingAndExpandsAnObjectOnce) {
  Node node;
  node.FA = std::make_shared<Leaf>();
  node.FB = node.FA;
  Log::ObjectLogger::LineList lines;
  {
    Log::ObjectLogger logger(lines);
    Log::logValue(logger, node);
  }
  const std::string leaf = "Leaf@" + addressOf(node.FA.get());
  const Log::ObjectLogger::LineList expected = {
      {0, "Node@" + addressOf(&node) + "{"},
      {1, "A=smart_ptr<Leaf> -> " + leaf + "{"},
      {2, "Value=4"},
      {1, "}"},
      {1, "B=smart_ptr<Leaf> -> " + leaf},
      // The closing line of the outer object stays in progress: the dumper
      // hands over a line only when the next one starts.
  };
  EXPECT_EQ(lines, expected);
}

TEST(ObjectLoggerMultiLineTest, CollectionsShowEveryElement) {
  const std::vector<int> seven = {1, 2, 3, 4, 5, 6, 7};
  Log::ObjectLogger::LineList lines;
  {
    Log::ObjectLogger logger(lines);
    Log::logValue(logger, seven);
  }
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines.front(), (std::pair<int, std::string>{0, "iterable<int>@" + addressOf(&seven) + "{"}));
  EXPECT_EQ(lines.back(), (std::pair<int, std::string>{1, "7"}));
}

}  // namespace

}  // namespace ObjectLoggerTestFile
