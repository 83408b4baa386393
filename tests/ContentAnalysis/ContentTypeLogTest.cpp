// What the content-type classes show in log lines: a recognizer names its
// definition's scan values, and the register lists every file type once.
#include "ContentAnalysis/ContentRecognizer.h"
#include "ContentAnalysis/ContentTypeRegister.h"
#include "ContentAnalysis/ContentTypeTable.h"

#include "BlockIO/MemoryDataView.h"
#include "Foundation/Log.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace ContentTypeLogTestFile {

using namespace ContentRecognition;

namespace ContentTypeLogFixture {

class ProbeRecognizer : public ContentRecognizer {
 public:
  explicit ProbeRecognizer(Utils::DataView* view) : ContentRecognizer(view, &contentTypeTable[ctrBitmap]) {}
  static ContentRecognizer* create(Utils::DataView* view) { return new ProbeRecognizer(view); }
  void report() const { LOG_WARNING << "probe"; }
};

// Restores the global level a test changed.
class LevelScope {
 public:
  explicit LevelScope(int level) : FSaved(Log::globalLevel) { Log::globalLevel = level; }
  ~LevelScope() { Log::globalLevel = FSaved; }

 private:
  int FSaved;
};

}  // namespace ContentTypeLogFixture

using namespace ContentTypeLogFixture;

TEST(ContentTypeLog, RecognizerShowsItsStateAndItsDefinitionsScanValues) {
  TestKit::LogCapture capture;
  Utils::MemoryDataView view(std::vector<std::uint8_t>(16, 0));
  ProbeRecognizer recognizer(&view);
  (void)recognizer.analyze();  // the report shows the result
  recognizer.report();
  const std::vector<std::string> messages = capture.messages();
  ASSERT_EQ(messages.size(), 1u);
  const std::regex expected(
      R"(^this=\[(?:\w+::)?ProbeRecognizer: Analyzed=(?:1|true) AnalyzeResult=1 )"
      R"(Definition=\[(?:\w+::)?ContentTypeDefinition: Name='Windows Bitmap' Priority=250 ValidationMethod=1 )"
      R"(SizeCalculationMethod=0 ScanFlags=0 MinAllowedSize=512 MaxAllowedSize=134217728\] )"
      R"(View=0x[0-9a-f]+\]: probe$)");
  EXPECT_TRUE(std::regex_match(messages[0], expected)) << messages[0];
}

TEST(ContentTypeLog, ListingIsLoggedAtDebugLevelInKeyOrder) {
  ContentTypeRegister reg;
  reg.add(&contentTypeTable[ctrZOO], &ProbeRecognizer::create, "ContentRecognizerZOO");
  reg.add(&contentTypeTable[ctr123], &ProbeRecognizer::create, "ContentRecognizer123");
  {
    LevelScope level(Log::llInfo);
    TestKit::LogCapture capture;
    reg.listAll();
    EXPECT_TRUE(capture.lines().empty());
  }
  LevelScope level(Log::llDebug);
  TestKit::LogCapture capture;
  reg.listAll();
  const std::vector<std::string> lines = capture.lines();
  ASSERT_EQ(lines.size(), 3u);
  const std::string prefix = R"(^.* \(debug\) .* ContentTypeRegister\.cpp:\d+ \[listAll\] this=\[(?:\w+::)?ContentTypeRegister:\]: )";
  const std::vector<std::string> texts{
      "File Type ID;Extension;Category;Name;Content Handler ID;Content Handler Name;MinSize;MaxSize",
      "123;123;Document;Lotus 1-2-3 File;ContentRecognizer123;Lotus 1-2-3 File;512;32000000",
      "ZOO;zoo;Archive;ZOO Archive;ContentRecognizerZOO;ZOO Archive;512;32000000"};
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(prefix + texts[i] + "$"))) << lines[i];
}

}  // namespace ContentTypeLogTestFile
