// The OLE2 compound-file and PDF recognizers over real documents (shared
// samples; gsf and ghostscript files from tools/fixtures/make-container-fixtures.sh)
// and a few built ones: the parser's size and the file type it tells.
#include "ContentRecognizers/ContentRecognizerOLEStream.h"
#include "ContentRecognizers/ContentRecognizerPDF.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteConcat.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentRecognizerDocumentsTestFile {

using namespace ContentRecognition;
using TestKit::FoundFile;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes sample(const char* name) { return TestKit::readFileBytes(TestKit::samplePath(name)); }
Bytes fixture(const char* name) { return TestKit::readFileBytes(TestKit::fixturePath(std::string("containers/") + name)); }

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Bytes that hold no end marker and no line end, behind a file.
const Bytes kFiller(3000, 0x41);

// The sample EPS is trimmed before its end marker; given back its end, it
// is the EPS it was.
Bytes completedEps() { return sample("PostScript.eps") + text("\r%%EOF\r"); }

struct Case {
  const char* name;
  TestKit::RecognizerFactory create;
  Bytes file;
  FileInf::EFileType fileType;  // ftNotSet: no file
  std::uint64_t size;
};

std::vector<FoundFile> expected(const Case& c) {
  if (c.fileType == FileInf::ftNotSet) return {};
  const char* type = c.create == &ContentRecognizerPDF::create ? "Portable Document Format" : "Microsoft OLE Stream";
  return {{type, c.fileType, {{0, c.size}}}};
}

}  // namespace

TEST(ContentRecognizerDocuments, RealFilesFollowedByOtherData) {
  const Case cases[] = {
      {"FlashPix.ppt", &ContentRecognizerOLEStream::create, sample("FlashPix.ppt"), FileInf::ftPPT, 9728},
      {"plain.ole", &ContentRecognizerOLEStream::create, fixture("plain.ole"), FileInf::ftOLEStream, 9216},
      {"template.dot", &ContentRecognizerOLEStream::create, fixture("template.dot"), FileInf::ftDOT, 6656},
      {"PDF.pdf", &ContentRecognizerPDF::create, sample("PDF.pdf"), FileInf::ftPDF, 8907},
      {"PDF2.pdf", &ContentRecognizerPDF::create, sample("PDF2.pdf"), FileInf::ftPDF, 2213},
      {"updated.pdf", &ContentRecognizerPDF::create, fixture("updated.pdf"), FileInf::ftPDF, 2443},
      {"PostScript.eps completed", &ContentRecognizerPDF::create, completedEps(), FileInf::ftEPS, 10768},
      // As the sample is: no end marker anywhere behind it.
      {"PostScript.eps trimmed", &ContentRecognizerPDF::create, sample("PostScript.eps"), FileInf::ftNotSet, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.file + kFiller;
    Utils::MemoryDataView view(bytes, 1);
    const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(c.create, view);
    EXPECT_TRUE(outcome.validated);  // both stand on their signatures
    EXPECT_EQ(outcome.files, expected(c));
  }
}

TEST(ContentRecognizerDocuments, BuiltPostScriptAndPdf) {
  const Bytes body = text(std::string(600, ' '));
  const Case cases[] = {
      {"PostScript without EPSF: Illustrator", &ContentRecognizerPDF::create,
       text("%!PS-Adobe-3.0\n") + body + text("%%EOF\n"), FileInf::ftAI, 15 + 600 + 6},
      {"EPSF in the first line", &ContentRecognizerPDF::create, text("%!PS-Adobe-3.0 EPSF-3.0\n") + body + text("%%EOF\r\n"),
       FileInf::ftEPS, 24 + 600 + 7},
      {"PDF without end marker", &ContentRecognizerPDF::create, text("%PDF-1.4\n") + body, FileInf::ftNotSet, 0},
      // A Type 1 font (the font type's) is no document, whatever end marker
      // another file puts behind it.
      {"Type 1 font", &ContentRecognizerPDF::create, sample("Font.pfa") + body + text("%%EOF\n"), FileInf::ftNotSet, 0},
      // Measured, then refused by the analyzer as below 512 bytes.
      {"PDF of 20 bytes", &ContentRecognizerPDF::create, text("%PDF-1.4\n%%EOF\n"), FileInf::ftNotSet, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.file + kFiller;
    Utils::MemoryDataView view(bytes, 1);
    EXPECT_EQ(TestKit::runRecognizer(c.create, view).files, expected(c));
  }
}

// A compound file whose sectors run past the data cannot be confirmed: its
// tables are not all there.
TEST(ContentRecognizerDocuments, CompoundFileCutShortIsNotFound) {
  const Bytes file = sample("FlashPix.ppt");
  for (std::size_t kept : {std::size_t{512}, file.size() / 2, file.size() - 512}) {
    SCOPED_TRACE(kept);
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(kept));
    Utils::MemoryDataView view(cut, 1);
    const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerOLEStream::create, view);
    EXPECT_FALSE(outcome.claimed());
  }
}

}  // namespace ContentRecognizerDocumentsTestFile
