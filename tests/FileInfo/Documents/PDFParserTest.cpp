#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Documents/FileTypePDF.h"
#include "FileInfo/Documents/PDFParser.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "TestKit/FaultyDataView.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <tuple>

namespace PDFParserTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

struct PDFCase {
  const char* name;
  std::string bytes;
  ParseResult result;
  EFileType type = ftNotSet;
  std::uint64_t size = 0;
};

class PDFCases : public ::testing::TestWithParam<PDFCase> {};

const std::string head = "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n";  // 30 bytes
const std::string zeros(std::size_t n) { return std::string(n, '\0'); }

TEST_P(PDFCases, FindsTheEnd) {
  const PDFCase& c = GetParam();
  Utils::MemoryDataView view(text(c.bytes));
  PDFParser parser(view, 0, ~std::uint64_t{0});
  ASSERT_EQ(parser.parse(Parser::flagFileSize), c.result);
  if (succeeded(c.result)) {
    EXPECT_EQ(parser.fileType(), c.type);
    EXPECT_EQ(parser.fileSize(), c.size);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Markers, PDFCases, ::testing::Values(
    PDFCase{"LineEndsThenZeros", head + "%%EOF\r\n" + zeros(10), ParseResult::Parsed, ftPDF, 37},
    PDFCase{"ZeroRightAfter", head + "%%EOF" + zeros(10), ParseResult::Parsed, ftPDF, 35},
    PDFCase{"IncrementalUpdate", head + "%%EOF\n2 0 obj\n<< >>\nendobj\n%%EOF\n" + zeros(4), ParseResult::Parsed, ftPDF, 63},
    // More content but no later marker: the end is the marker with its line ends.
    PDFCase{"LetterNoLaterMarker", head + "%%EOF\ntrailer", ParseResult::Parsed, ftPDF, 36},
    PDFCase{"CrLfThenLetter", head + "%%EOF\r\nA", ParseResult::Parsed, ftPDF, 37},
    PDFCase{"ParenthesisIsContent", head + "%%EOF\n)", ParseResult::Parsed, ftPDF, 36},
    PDFCase{"TabEnds", head + "%%EOF\tx", ParseResult::Parsed, ftPDF, 35},
    PDFCase{"HighByteEnds", head + "%%EOF\n\xC3" "x%%EOF\n", ParseResult::Parsed, ftPDF, 36},
    PDFCase{"LineEndsToTheEnd", head + "%%EOF \r\n\n", ParseResult::Parsed, ftPDF, 39},
    PDFCase{"IllustratorEndOnly", "%!PS-Adobe-3.0\n%AI9_PrivateDataEnd\n" + zeros(3), ParseResult::Parsed, ftAI, 35},
    PDFCase{"EofThenIllustratorEnd", head + "%%EOF\n%AI9_PrivateDataEnd\n" + zeros(3), ParseResult::Parsed, ftPDF, 56},
    PDFCase{"Eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%EOF\n" + zeros(2), ParseResult::Parsed, ftEPS, 30},
    PDFCase{"PostScriptNotEps", "%!PS-Adobe-3.0\n%%EOF\n", ParseResult::Parsed, ftAI, 21},
    PDFCase{"EpsfPast48", "%!PS-Adobe-3.0" + std::string(40, ' ') + " EPSF\n%%EOF\n", ParseResult::Parsed, ftAI, 66},
    PDFCase{"PdfHoldingPostScript", head + "%!PS-Adobe-3.0\n%%EOF\n", ParseResult::Parsed, ftAI, 51},
    // Type markers behind the file's end belong to the next file.
    PDFCase{"PostScriptBehindTheFile", head + "%%EOF\n" + zeros(10) + "%!PS-Adobe-3.0 EPSF-3.0\n%%EOF\n",
            ParseResult::Parsed, ftPDF, 36},
    PDFCase{"NoMarker", head + "trailer\n", ParseResult::NotMine},
    PDFCase{"Empty", "", ParseResult::NotMine},
    // A PDF header after an end marker starts the next file.
    PDFCase{"TwoBackToBack", head + "%%EOF\n" + head + "%%EOF\n", ParseResult::Parsed, ftPDF, 36},
    // Other data, then another PDF: its header ends the chain.
    PDFCase{"OtherDataThenAPdf", head + "%%EOF\nQx7" + zeros(5) + head + "%%EOF\n", ParseResult::Parsed, ftPDF, 36},
    // A PostScript file (a font) with no marker of its own before a PDF.
    PDFCase{"NoMarkerBeforeAPdf", "%!PS-AdobeFont-1.0\n" + zeros(20) + head + "%%EOF\n", ParseResult::NotMine},
    PDFCase{"PdfHeaderCutAtEnd", head + "%%EOF\n%PDF", ParseResult::Parsed, ftPDF, 36}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

// The marker walk reads the data in blocks of 64 KiB: markers and headers
// across a block's end count like any other.
TEST(PDFParserTest, MarkersAcrossTheWalksBlocks) {
  const auto pdfWith = [](std::size_t fill, const std::string& tail) {
    return text(head + std::string(fill, 'x') + tail);
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ParseResult result;
    std::uint64_t size;
  };
  const std::size_t toEdge = 65536 - head.size();  // "x" up to the block's end
  const Case cases[] = {
      {"EofAcrossTheEdge", pdfWith(toEdge - 2, "%%EOF\n"), ParseResult::Parsed, 65536 - 2 + 6},
      {"EofRightAfterTheEdge", pdfWith(toEdge, "%%EOF\n"), ParseResult::Parsed, 65536 + 6},
      {"HeaderAcrossTheEdgeEndsTheChain", pdfWith(toEdge - 3, "%PDF-1.4\n%%EOF\n"), ParseResult::NotMine, 0},
      {"IllustratorEndAcrossTheEdge", pdfWith(toEdge - 7, "%AI9_PrivateDataEnd\n"), ParseResult::Parsed,
       65536 - 7 + 20},
      // The Illustrator marker only where no "%%EOF" follows: then a header
      // after it is another file's, and the marker is this file's end.
      {"IllustratorEndThenAPdf", pdfWith(10, "%AI9_PrivateDataEnd\n" + head), ParseResult::Parsed,
       head.size() + 10 + 20},
      {"IllustratorEndThenAPdfWithEof", pdfWith(10, "%AI9_PrivateDataEnd\n" + head + "%%EOF\n"), ParseResult::NotMine,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utils::MemoryDataView view(c.bytes, 1, 65536);
    PDFParser parser(view, 0, ~std::uint64_t{0});
    ASSERT_EQ(parser.parse(Parser::flagFileSize), c.result);
    if (succeeded(c.result)) {
      EXPECT_EQ(parser.fileSize(), c.size);
    }
  }
}

// Each marker at every offset around the edges of the view's 64 KiB
// segments, which the walk reads one at a time, among near misses that are no
// marker; and cut by the parser's end there (the device's end, or the type's
// maximum size), with the rest of it in the view behind. The parser also
// starts inside a segment, so the edges fall elsewhere in its own offsets.
TEST(PDFParserTest, MarkersAtEveryOffsetAroundSegmentEdges) {
  constexpr std::uint64_t segment = 65536;
  const std::string nearMisses = "%%EO%PDF%AI9_Private%P%A%%%x";
  struct Marker {
    const char* name;
    std::string bytes;
    std::size_t core;  // without the line end: the parser's end may cut it there
  };
  const Marker markers[] = {
      {"Eof", "%%EOF\n", 5}, {"IllustratorEnd", "%AI9_PrivateDataEnd\n", 19}, {"AnotherPdf", "%PDF-1.4\n%%EOF\n", 0}};
  const auto missesUpTo = [&](std::string& bytes, std::size_t size) {
    while (bytes.size() < size) bytes += nearMisses.substr(0, size - bytes.size());
  };
  for (const std::uint64_t start : {std::uint64_t{0}, std::uint64_t{1000}}) {
    for (const std::uint64_t edge : {segment, 2 * segment}) {
      for (std::uint64_t at = edge - 24; at <= edge + 24; ++at) {
        for (const Marker& m : markers) {
          std::string bytes = std::string(start, 'z') + head + std::string(edge - 64 - start - head.size(), 'x');
          missesUpTo(bytes, at);
          bytes += m.bytes;
          missesUpTo(bytes, bytes.size() + 64);
          Utils::MemoryDataView view(text(bytes), 1, segment);
          // The parser's end, as an offset from its start (its limit is one in the view).
          const auto parsed = [&](std::uint64_t length) {
            PDFParser parser(view, start, start + length);
            const ParseResult result = parser.parse(Parser::flagFileSize);
            return std::pair(result, succeeded(result) ? parser.fileSize() : 0);
          };
          SCOPED_TRACE(::testing::Message() << m.name << " at " << at << ", parser from " << start);
          const std::uint64_t markerAt = at - start;
          if (m.core == 0) {
            EXPECT_EQ(parsed(bytes.size() - start), std::pair(ParseResult::NotMine, std::uint64_t{0}));
            continue;
          }
          EXPECT_EQ(parsed(bytes.size() - start), std::pair(ParseResult::Parsed, markerAt + m.bytes.size()));
          EXPECT_EQ(parsed(markerAt + m.core), std::pair(ParseResult::Parsed, markerAt + m.core));
          EXPECT_EQ(parsed(markerAt + m.core - 1), std::pair(ParseResult::NotMine, std::uint64_t{0}));
          EXPECT_EQ(parsed(markerAt + 1), std::pair(ParseResult::NotMine, std::uint64_t{0}));
        }
      }
    }
  }
}

// The walk's own search for '%' answers as memchr does: a '%' at every place
// of a 64-byte step and beside its edges, the range starting at every
// alignment and ending anywhere (before, on and after the '%'; on a step's
// last byte; nowhere), among bytes next to '%' in value.
TEST(PDFParserTest, PercentSearchAnswersAsMemchr) {
  std::vector<std::uint8_t> bytes(200);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = i % 2 == 0 ? '$' : '&';
  const std::uint8_t* const base = bytes.data();
  const auto compare = [&](const char* what) {
    for (std::size_t from = 0; from <= 64; ++from)
      for (std::size_t to = from; to <= bytes.size(); ++to) {
        const auto* expected = static_cast<const std::uint8_t*>(std::memchr(base + from, '%', to - from));
        ASSERT_EQ(PDFParser::nextPercent(base + from, base + to), expected) << what << " [" << from << ", " << to << ")";
      }
  };
  compare("none");
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const std::uint8_t kept = bytes[at];
    bytes[at] = '%';
    compare(("one at " + std::to_string(at)).c_str());
    bytes[at] = kept;
  }
  std::fill(bytes.begin(), bytes.end(), '%');
  compare("all");
}

// The search stops at the parser's own end, as a recognizer sets it from the
// type's maximum size: a later marker beyond it is not taken.
TEST(PDFParserTest, SearchEndsAtTheParserLimit) {
  const std::string file = head + "%%EOF\n3 0 obj\n" + zeros(20) + "%%EOF\n";
  Utils::MemoryDataView view(text(file));
  PDFParser bounded(view, 0, 50);
  ASSERT_EQ(bounded.parse(Parser::flagFileSize), ParseResult::Parsed);
  EXPECT_EQ(bounded.fileSize(), 36u);
  PDFParser whole(view, 0, ~std::uint64_t{0});
  ASSERT_EQ(whole.parse(Parser::flagFileSize), ParseResult::Parsed);
  EXPECT_EQ(whole.fileSize(), file.size());
}

TEST(PDFParserTest, RealFiles) {
  const std::pair<std::string, std::string> files[] = {
      {TestKit::samplePath("PDF.pdf"), "FileType=PDF; FileSize=8907; EstimatedFileSize=8907"},
      {TestKit::samplePath("PDF2.pdf"), "FileType=PDF; FileSize=2213; EstimatedFileSize=2213"},
      {TestKit::fixturePath("containers/small.pdf"), "FileType=PDF; FileSize=2336; EstimatedFileSize=2336"},
      {TestKit::fixturePath("containers/updated.pdf"), "FileType=PDF; FileSize=2443; EstimatedFileSize=2443"},
      {TestKit::fixturePath("containers/two.pdf"), "FileType=PDF; FileSize=4672; EstimatedFileSize=2336"},
  };
  for (const auto& [path, elements] : files) {
    SCOPED_TRACE(path);
    const auto bytes = TestKit::readFileBytes(path);
    EXPECT_EQ(present(*getFileInformation(bytes.data(), bytes.size())), elements);
  }
  EXPECT_FALSE(analyzeBytes(&FileTypePDF::create, text(head)).accepted());
  // The sample EPS is trimmed before its end marker: not taken as it is,
  // an EPS once its end comes back.
  auto eps = TestKit::readFileBytes(TestKit::samplePath("PostScript.eps"));
  EXPECT_EQ(present(*getFileInformation(eps.data(), eps.size())), "FileType=Unknown; FileSize=10761");
  for (char c : std::string("\r%%EOF\r")) eps.push_back(static_cast<std::uint8_t>(c));
  eps.resize(eps.size() + 100);
  EXPECT_EQ(present(*getFileInformation(eps.data(), eps.size())), "FileType=EPS; FileSize=10868; EstimatedFileSize=10768");
}

// Data of a few letters with markers, line ends, near misses and files'
// heads spread through it: many markers, so that shared walks meet them at
// every kind of place (inside a stretch, at its end, cut by a parser's end,
// across the 64 KiB segments).
std::vector<std::uint8_t> markerSoup(std::mt19937& random, std::size_t size) {
  const std::string pieces[] = {"%%EOF",  "%%EOF\n", "%%EOF\r\n1 0 obj\n", "%PDF-1.4\n", "%AI9_PrivateDataEnd\n",
                                "%!PS-Adobe-3.0\n", "%!PS-Adobe-3.0 EPSF-3.0\n", "%%EO", "%PDF", "%AI9_Private", "%P",
                                "%A", "%%", "% ", "\n", " "};
  const std::string letters = "xyz0%PAE\n";
  std::string bytes;
  while (bytes.size() < size) {
    if (random() % 40 == 0)
      bytes += pieces[random() % std::size(pieces)];
    else
      bytes += letters[random() % letters.size()];
  }
  bytes.resize(size);
  return text(bytes);
}

struct Parsed {
  ParseResult result;
  EFileType type;
  std::uint64_t size;
  bool operator==(const Parsed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Parsed& p) {
  return out << static_cast<int>(p.result) << "/" << static_cast<int>(p.type) << "/" << p.size;
}

Parsed parseAt(Utils::DataView& view, std::uint64_t start, std::uint64_t limit, PDFMarkerWalks* walks) {
  PDFParser parser(view, start, limit);
  parser.shareWalks(walks);
  const ParseResult result = parser.parse(Parser::flagFileSize);
  return {result, parser.fileType(), parser.fileSize()};
}

// Parsers sharing their walks, at positions in scan order and at random, with
// random ends (a type's maximum size from each start), answer what each
// parser reading on its own answers; so do they where a segment of the data
// cannot be read.
TEST(PDFParserTest, SharedWalksAnswerAsReading) {
  std::mt19937 random(20261214);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const std::size_t size = 200000 + random() % 100000;
    TestKit::FaultyDataView view(markerSoup(random, size), 1, 65536);
    std::vector<std::uint64_t> starts;
    for (int i = 0; i < 400; ++i) starts.push_back(random() % size);
    // Where walks stop: at markers and just before and behind them.
    for (std::uint64_t at = 0; at + 5 < size && starts.size() < 900; at += 1 + random() % 600)
      if (view.at<std::uint8_t>(at) == '%') starts.insert(starts.end(), {at, at + 1, at + 5});
    if (round % 2 == 0) std::sort(starts.begin(), starts.end());
    // A device fails whole chunks, the segments of the view the scan reads.
    if (round >= 4) view.failRange(65536 * (1 + round % 3), 65536 * (2 + round % 3));
    PDFMarkerWalks walks;
    for (const std::uint64_t start : starts) {
      const std::uint64_t limit = random() % 3 == 0 ? ~std::uint64_t{0} : start + random() % 120000;
      SCOPED_TRACE(::testing::Message() << "from " << start << " to " << limit);
      ASSERT_EQ(parseAt(view, start, limit, &walks), parseAt(view, start, limit, nullptr));
    }
  }
}

// A PostScript head inside the stretch an earlier head walked takes its
// answer from the shared walks without reading the stretch again.
TEST(PDFParserTest, AHeadInsideAWalkedStretchReadsItNoMore) {
  const std::string postScript = "%!PS-AdobeFont-1.0\n";
  std::string bytes = postScript + std::string(300000 - postScript.size(), 'x');
  bytes.replace(150000, postScript.size(), postScript);
  bytes += head + "%%EOF\n";
  TestKit::FaultyDataView view(text(bytes), 1, 65536);
  PDFMarkerWalks walks;
  EXPECT_EQ(parseAt(view, 0, ~std::uint64_t{0}, &walks).result, ParseResult::NotMine);
  EXPECT_EQ(walks.begin(), 0u);
  EXPECT_EQ(walks.end(), 300000u + 5);  // through the next file's "%PDF-"
  view.resetReads();
  EXPECT_EQ(parseAt(view, 150000, ~std::uint64_t{0}, &walks).result, ParseResult::NotMine);
  // Only the type markers near its start are read (the view reads from its
  // segment's start).
  for (const auto& [offset, length] : view.requests()) EXPECT_LE(offset + length, 150000u + 4096);
  // The PDF itself goes on reading from the stretch's end.
  EXPECT_EQ(parseAt(view, 300000, ~std::uint64_t{0}, &walks), (Parsed{ParseResult::Parsed, ftPDF, head.size() + 6}));
  EXPECT_EQ(walks.begin(), 0u);
  EXPECT_EQ(walks.end(), bytes.size() - 18);  // a longer marker could still begin within the last bytes
}

}  // namespace

}  // namespace PDFParserTestFile
