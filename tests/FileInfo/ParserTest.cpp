#include "FileInfo/Parser.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileTypeHandler.h"
#include "FileInfo/FileInformation.h"

#include "Foundation/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace ParserTestFile {

using namespace FileInf;

namespace {

constexpr std::uint64_t toEnd = ~std::uint64_t{0};

// A parser whose parse is a test's lambda.
class ScriptedParser : public Parser {
 public:
  using Script = std::function<ParseResult(ScriptedParser&)>;
  ScriptedParser(Utils::DataView& parent, std::uint64_t offset, std::uint64_t limit, Script script)
      : Parser(parent, offset, limit), FScript(std::move(script)) {}

  using Parser::setFileSize;
  using Parser::setFileType;
  int resets = 0;

 protected:
  ParseResult doParse() override { return FScript(*this); }
  void reset() override { ++resets; }

 private:
  Script FScript;
};

std::vector<std::uint8_t> countingBytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

struct Record16 {
  std::uint8_t bytes[16];
};

}  // namespace

TEST(ParserTest, ParseResults) {
  Utils::MemoryDataView view(countingBytes(64));
  struct Case {
    const char* name;
    ScriptedParser::Script script;
    ParseResult result;
    EFileType type;
    std::uint64_t size;
  };
  const Case cases[] = {
      {"Parsed", [](ScriptedParser& p) { p.setFileType(ftPNG); p.setFileSize(40); return ParseResult::Parsed; },
       ParseResult::Parsed, ftPNG, 40},
      {"PartlyParsed", [](ScriptedParser& p) { p.setFileSize(64); return ParseResult::Partial; }, ParseResult::Partial,
       ftNotSet, 64},
      {"NothingDecided", [](ScriptedParser&) { return ParseResult::Parsed; }, ParseResult::Parsed, ftNotSet, 0},
      {"ReadPastTheData", [](ScriptedParser& p) {
         p.setFileSize(12);  // kept: set before the failing read
         p.at<std::uint32_t>(62);
         return ParseResult::Parsed;
       }, ParseResult::CutShort, ftNotSet, 12},
      {"OffsetNearTheTopOfTheRange", [](ScriptedParser& p) {
         p.at<std::uint8_t>(toEnd - 1);
         return ParseResult::Parsed;
       }, ParseResult::CutShort, ftNotSet, 0},
      {"OtherException", [](ScriptedParser& p) -> ParseResult { p.setFileType(ftGIF); throw std::runtime_error("bad"); },
       ParseResult::NotMine, ftGIF, 0},
      {"NonStandardException", [](ScriptedParser&) -> ParseResult { throw 42; }, ParseResult::NotMine, ftNotSet, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedParser parser(view, 0, toEnd, c.script);
    EXPECT_EQ(parser.parse(7), c.result);
    EXPECT_EQ(parser.fileType(), c.type);
    EXPECT_EQ(parser.fileSize(), c.size);
  }
}

TEST(ParserTest, EachParseStartsFromTheResetState) {
  Utils::MemoryDataView view(countingBytes(64));
  int run = 0;
  ScriptedParser parser(view, 0, toEnd, [&run](ScriptedParser& p) {
    if (++run == 1) {
      p.setFileSize(30);
      p.setFileType(ftBMP);
    }
    return ParseResult::Parsed;
  });
  EXPECT_EQ(parser.parse(4), ParseResult::Parsed);
  EXPECT_TRUE(parser.wantFileSize());
  EXPECT_FALSE(parser.wantFileType());
  EXPECT_FALSE(parser.wantMetaInfo());
  EXPECT_EQ(parser.fileSize(), 30u);

  EXPECT_EQ(parser.parse(7), ParseResult::Parsed);
  EXPECT_EQ(parser.parseFlags(), 7u);
  EXPECT_TRUE(parser.wantMetaInfo() && parser.wantFileType() && parser.wantFileSize());
  EXPECT_EQ(parser.fileSize(), 0u);
  EXPECT_EQ(parser.fileType(), ftNotSet);
  EXPECT_EQ(parser.resets, 2);
}

// The window: limit is an end offset in the parent, whole blocks are counted,
// and bytes beyond the parent's end read as zeros.
TEST(ParserTest, WindowOverTheParent) {
  const auto bytes = countingBytes(1000);
  Utils::MemoryDataView view(bytes, 512);  // 1000 bytes in two 512-byte blocks: 1024 readable
  const auto noParse = [](ScriptedParser&) { return ParseResult::Parsed; };

  ScriptedParser whole(view, 0, toEnd, noParse);
  EXPECT_EQ(whole.byteSize(), 1024u);

  ScriptedParser shifted(view, 100, toEnd, noParse);
  EXPECT_EQ(shifted.byteSize(), 1024u);
  EXPECT_EQ(shifted.at<std::uint8_t>(0), bytes[100]);
  EXPECT_EQ(shifted.absoluteOffset(0), 100u);
  const std::uint8_t* tail = shifted.atp<std::uint8_t>(900, 124);
  EXPECT_EQ(shifted.at<std::uint8_t>(899), bytes[999]);
  EXPECT_EQ(std::accumulate(tail, tail + 124, 0), 0);

  // End offset 612, not a length of 612 bytes: 512 bytes, one block.
  ScriptedParser bounded(view, 100, 612, noParse);
  EXPECT_EQ(bounded.blockCount(), 1u);

  // A start beyond the parent's end gives an empty parser that nothing can read.
  ScriptedParser beyond(view, 5000, toEnd, [](ScriptedParser& p) {
    p.at<std::uint8_t>(0);
    return ParseResult::Parsed;
  });
  EXPECT_EQ(beyond.byteSize(), 0u);
  EXPECT_EQ(beyond.parse(7), ParseResult::CutShort);
}

// count x element size is a 64-bit product: 2^28 records of 16 bytes must not
// wrap to a zero-length read that "succeeds" while the caller walks 2^28 records.
TEST(ParserTest, TypedReadsRefuseCountsBeyondTheData) {
  Utils::MemoryDataView view(countingBytes(64));
  ScriptedParser parser(view, 0, toEnd, [](ScriptedParser& p) {
    return p.atp<Record16>(0, 0x10000000u) != nullptr ? ParseResult::Parsed : ParseResult::Partial;
  });
  EXPECT_THROW(parser.atp<Record16>(0, 0x10000000u), Utils::DataAccessError);
  EXPECT_THROW(parser.atp<Record16>(0, 5), Utils::DataAccessError);  // 80 bytes of 64
  EXPECT_NE(parser.atp<Record16>(0, 4), nullptr);
  EXPECT_EQ(parser.parse(4), ParseResult::CutShort);
}

namespace {

class ProbeHandler : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
    return new ProbeHandler(view, size, info);
  }
  bool analyze() override { return true; }
};

}  // namespace

TEST(FileTypeHandlerTest, ShowsTheWrappedViewWithTheCallersSize) {
  auto bytes = countingBytes(1000);
  const std::uint8_t needle[] = {'V', 'X', '5', '!'};
  std::copy(std::begin(needle), std::end(needle), bytes.begin() + 700);
  Utils::MemoryDataView view(bytes, 512);
  FileInformation info;
  std::unique_ptr<FileTypeHandler> handler(ProbeHandler::create(view, 1000, info));

  EXPECT_EQ(handler->size(), 1000u);  // not the view's 1024
  EXPECT_EQ(handler->byteSize(), 1024u);
  EXPECT_EQ(handler->blockSize(), 512u);
  EXPECT_EQ(handler->at<std::uint8_t>(0), bytes[0]);
  EXPECT_EQ(handler->at<std::uint8_t>(999), bytes[999]);
  EXPECT_THROW(handler->at<std::uint8_t>(1024), Utils::DataAccessError);
  EXPECT_EQ(handler->find(needle, 4, 0, 1000), 700);

  // A parser over the handler reads the same bytes at the same offsets.
  ScriptedParser nested(*handler, 10, toEnd, [](ScriptedParser&) { return ParseResult::Parsed; });
  EXPECT_EQ(nested.at<std::uint8_t>(0), bytes[10]);
}

TEST(ParserTest, LogDumpsTheParseState) {
  Utils::MemoryDataView view(countingBytes(1000), 512);
  ScriptedParser parser(view, 100, toEnd, [](ScriptedParser& p) { p.setFileType(ftGIF); p.setFileSize(77); return ParseResult::Parsed; });
  EXPECT_EQ(parser.parse(6), ParseResult::Parsed);
  std::ostringstream out;
  {
    Log::ObjectLogger logger(out);
    parser.log(logger);
  }
  EXPECT_THAT(out.str(), ::testing::EndsWith(" AbsolutePosition=100 FileSize=77 FileType=15 ParseFlags=6"));

  FileInformation info;
  ProbeHandler handler(view, 1000, info);
  std::ostringstream handlerOut;
  {
    Log::ObjectLogger logger(handlerOut);
    handler.log(logger);
  }
  EXPECT_EQ(handlerOut.str(), " Size=1000");
}

}  // namespace ParserTestFile
