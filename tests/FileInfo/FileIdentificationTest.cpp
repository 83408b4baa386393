#include "FileInfo/FileIdentification.h"

#include "BlockIO/MemoryDataView.h"
#include "BlockIO/PointerRandomAccessStream.h"
#include "BlockIO/RandomAccessStreamDataView.h"
#include "FileInfo/FileTypeHandler.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace FileIdentificationTestFile {

using namespace FileInf;

namespace {

// What a probe handler does when asked to analyze.
enum class Answer { accept, reject, throwDataAccess, throwOther };

struct ProbeScript {
  std::string name;
  Answer answer = Answer::reject;
  EFileType type = ftUnknown;
  std::uint64_t readAt = 0;  // a read far into the file before answering, when not 0
};

// Probes are plain functions (records hold function pointers), so their scripts
// and the order of the calls live here; each test sets them afresh.
std::map<int, ProbeScript> scripts;
std::vector<std::string> calls;

template <int Id>
class Probe : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
    return new Probe(view, size, info);
  }
  bool analyze() override {
    const ProbeScript& s = scripts.at(Id);
    calls.push_back(s.name);
    // What each probe saw: a cleared record.
    EXPECT_EQ(FInfo.fileType(), ftUnknown) << s.name;
    EXPECT_FALSE(FInfo.hasElement(fieTitle)) << s.name;
    if (s.readAt != 0) at<std::uint8_t>(s.readAt);
    // Values a rejecting handler leaves behind must not show.
    FInfo.setTitle(s.name);
    FInfo.setFileType(s.type);
    switch (s.answer) {
      case Answer::accept: return true;
      case Answer::reject: return false;
      case Answer::throwDataAccess: throw Utils::DataAccessError(1u << 30, 4);
      case Answer::throwOther: throw std::runtime_error(s.name);
    }
    return false;
  }
};

FileTypeHandler* createNothing(Utils::DataView&, unsigned long long, FileInformation&) { return nullptr; }

std::vector<std::uint8_t> bytesOf(std::initializer_list<std::uint8_t> head, std::size_t size = 64) {
  std::vector<std::uint8_t> bytes(head);
  bytes.resize(std::max(size, bytes.size()), 0xEE);
  return bytes;
}

class FileIdentificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scripts.clear();
    calls.clear();
  }
  static void script(int id, const std::string& name, Answer answer, EFileType type = ftUnknown) {
    scripts[id] = ProbeScript{name, answer, type, 0};
  }
};

// A pattern of n bytes decides on its first n - 1 bytes only.
TEST_F(FileIdentificationTest, PatternsCompareAllButTheirLastByte) {
  struct Case {
    const char* name;
    FileTypePattern pattern;
    std::vector<std::uint8_t> file;
    bool offered;
  };
  const Case cases[] = {
      {"TiffLastByteIgnored", filePattern({0x49, 0x49, 0x2A, 0x00}), bytesOf({0x49, 0x49, 0x2A, 0x01}), true},
      {"TiffThirdByteDecides", filePattern({0x49, 0x49, 0x2A, 0x00}), bytesOf({0x49, 0x49, 0x2B, 0x00}), false},
      {"BitmapSecondByteIgnored", filePattern("BM"), bytesOf({'B', 'X'}), true},
      {"BitmapFirstByteDecides", filePattern("BM"), bytesOf({'C', 'M'}), false},
      {"Gif87b", filePattern("GIF87a"), bytesOf({'G', 'I', 'F', '8', '7', 'b'}), true},
      {"IconPrefixTakesCursors", filePattern({0x00, 0x00, 0x01}), bytesOf({0x00, 0x00, 0x02, 0x00, 0x01, 0x00}), true},
      {"CursorPatternFifthByte", filePattern({0x00, 0x00, 0x02, 0x00, 0x00, 0x00}),
       bytesOf({0x00, 0x00, 0x02, 0x00, 0x01, 0x00}), false},
      {"OneByteMatchesAll", filePattern({0xFF}), bytesOf({0x01}), true},
      {"EmptyMatchesAll", FileTypePattern{}, bytesOf({0x47}), true},
      {"SixteenBytesDecideOnFifteen",
       filePattern({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}),
       bytesOf({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x00}), true},
      {"FifteenthByteOfSixteenDecides",
       filePattern({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}),
       bytesOf({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0x00, 0x6C}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    script(1, c.name, Answer::accept, ftBMP);
    const FileTypeSignature record{{c.pattern}, &Probe<1>::create};
    const FileTypeSignatures registry{&record};
    Utils::MemoryDataView view(c.file);
    const auto info = identifyFileType(registry, view, c.file.size());
    EXPECT_EQ(calls.size(), c.offered ? 1u : 0u);
    EXPECT_EQ(info->fileType(), c.offered ? ftBMP : ftUnknown);
  }
}

// The catch-all records in the program's order: a "RIFF" file that its own
// handler rejects is offered to every later record that matches everything.
TEST_F(FileIdentificationTest, RejectionsFallThroughInRegistryOrder) {
  script(1, "QuickTime", Answer::reject);
  script(2, "RIFF", Answer::reject, ftAVI);
  script(3, "MP3", Answer::throwDataAccess, ftMP3);
  script(4, "Redcode", Answer::throwOther, ftR3D);
  script(5, "ICO", Answer::accept, ftICO);
  script(6, "MTS", Answer::accept, ftMTS);
  const FileTypeSignature quickTime{{filePattern({0x00})}, &Probe<1>::create};
  const FileTypeSignature riff{{filePattern("RIFF")}, &Probe<2>::create};
  const FileTypeSignature mp3{{filePattern({0xFF}), filePattern("ID3")}, &Probe<3>::create};
  const FileTypeSignature redcode{{filePattern({0x00})}, &Probe<4>::create};
  const FileTypeSignature ico{{filePattern({0x00, 0x00, 0x01}), filePattern({0x00, 0x00, 0x02, 0x00, 0x00, 0x00})},
                              &Probe<5>::create};
  const FileTypeSignature mts{{}, &Probe<6>::create};
  const FileTypeSignatures registry{&quickTime, &riff, &mp3, &redcode, &ico, &mts};

  const auto riffFile = bytesOf({'R', 'I', 'F', 'F', 0x10, 0, 0, 0, 'A', 'V', 'I', ' '});
  Utils::MemoryDataView riffView(riffFile);
  auto info = identifyFileType(registry, riffView, riffFile.size());
  EXPECT_EQ(calls, (std::vector<std::string>{"QuickTime", "RIFF", "MP3", "Redcode", "MTS"}));
  EXPECT_EQ(info->fileType(), ftMTS);
  EXPECT_EQ(info->title(), "MTS");

  // 00 00 02 (a cursor) reaches the icon record through its first pattern, after the
  // earlier catch-alls, and the first acceptance ends the identification.
  calls.clear();
  const auto cursor = bytesOf({0x00, 0x00, 0x02, 0x00, 0x01, 0x00});
  Utils::MemoryDataView cursorView(cursor);
  info = identifyFileType(registry, cursorView, cursor.size());
  EXPECT_EQ(calls, (std::vector<std::string>{"QuickTime", "MP3", "Redcode", "ICO"}));
  EXPECT_EQ(info->fileType(), ftICO);
}

TEST_F(FileIdentificationTest, NoAcceptanceLeavesAClearedRecord) {
  script(1, "First", Answer::reject, ftPNG);
  script(2, "Second", Answer::throwOther, ftGIF);
  // A record whose patterns all match is asked once: after a rejection its
  // remaining patterns are not tried.
  const FileTypeSignature first{{filePattern({0x00}), filePattern({0x00}), filePattern({})}, &Probe<1>::create};
  const FileTypeSignature noHandler{{filePattern({0x00})}, &createNothing};
  const FileTypeSignature second{{filePattern({0x00})}, &Probe<2>::create};
  const FileTypeSignatures registry{&first, &noHandler, &second};
  const std::vector<std::uint8_t> zeros(16, 0);
  Utils::MemoryDataView view(zeros);
  const auto info = identifyFileType(registry, view, zeros.size());
  EXPECT_EQ(calls, (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(info->fileType(), ftUnknown);
  EXPECT_FALSE(info->hasElement(fieTitle));  // the rejecting handlers' values are absent
  EXPECT_FALSE(info->hasElement(fieFileSize));
}

// Fewer than 16 readable bytes: no record is tried, not even the catch-all.
TEST_F(FileIdentificationTest, ShortViewsAreNotOffered) {
  script(1, "All", Answer::accept, ftMTS);
  const FileTypeSignature all{{}, &Probe<1>::create};
  const FileTypeSignatures registry{&all};
  for (std::size_t size : {0, 1, 15}) {
    SCOPED_TRACE(size);
    calls.clear();
    Utils::MemoryDataView view(std::vector<std::uint8_t>(size, 0x00));
    const auto info = identifyFileType(registry, view, size);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(info->fileType(), ftUnknown);
    EXPECT_TRUE(info->hasElement(fieCategory));
  }
  // Through a stream view a one-byte file reads as a whole block: zeros follow it.
  calls.clear();
  const std::uint8_t one = 0x00;
  Utils::PointerRandomAccessStream stream(&one, 1);
  Utils::RandomAccessStreamDataView view(stream, 512, 0, 0);
  EXPECT_EQ(identifyFileType(registry, view, 1)->fileType(), ftMTS);
  EXPECT_EQ(calls, std::vector<std::string>{"All"});
}

// The head is read once: a handler that moves the view's window far away does
// not change what the later records are compared with.
TEST_F(FileIdentificationTest, LaterRecordsSeeTheOriginalHead) {
  std::vector<std::uint8_t> file(3u << 20, 0x11);
  file[0] = 'F';
  file[1] = 'L';
  file[2] = 'V';
  file[(3u << 20) - 1] = 'X';
  scripts[1] = ProbeScript{"Far", Answer::reject, ftUnknown, (3u << 20) - 1};
  script(2, "FLV", Answer::accept, ftFLV);
  const FileTypeSignature far{{}, &Probe<1>::create};
  const FileTypeSignature flv{{filePattern("FLV")}, &Probe<2>::create};
  const FileTypeSignatures registry{&far, &flv};
  Utils::PointerRandomAccessStream stream(file.data(), file.size());
  Utils::RandomAccessStreamDataView view(stream, 512, 0, 0);
  const auto info = identifyFileType(registry, view, file.size());
  EXPECT_EQ(calls, (std::vector<std::string>{"Far", "FLV"}));
  EXPECT_EQ(info->fileType(), ftFLV);
}

class SizelessStream : public Utils::PointerRandomAccessStream {
 public:
  using Utils::PointerRandomAccessStream::PointerRandomAccessStream;
  std::int64_t size() override { return -1; }
};

TEST_F(FileIdentificationTest, FileSizeIsTheStreamsSize) {
  // An empty file, a one-byte file (compared as if zeros followed it) and a real picture.
  const std::uint8_t zero = 0;
  auto info = getFileInformation(&zero, 0);
  EXPECT_EQ(info->elementValueText(fieFileSize), "0");
  info = getFileInformation(&zero, 1);
  EXPECT_EQ(info->elementValueText(fieFileSize), "1");

  const auto png = TestKit::readFileBytes(TestKit::samplePath("PNG.png"));
  Utils::PointerRandomAccessStream stream(png.data(), png.size());
  info = getFileInformation(stream);
  EXPECT_EQ(info->fileSize(), png.size());
  EXPECT_TRUE(info->hasElement(fieFileType));

  Utils::MemoryDataView view(png);
  info = getFileInformation(view, 12345);
  EXPECT_EQ(info->fileSize(), 12345u);

  // A stream that cannot tell its size is not handed to any handler as 2^64 - 1 bytes.
  SizelessStream sizeless(png.data(), png.size());
  info = getFileInformation(sizeless);
  EXPECT_EQ(info->fileType(), ftUnknown);
  EXPECT_EQ(info->elementValueText(fieFileSize), "0");
}

TEST(FileTypeSignaturesTest, RegisteredRecordsAreWellFormed) {
  const FileTypeSignatures& registry = fileTypeSignatures();
  EXPECT_EQ(&registry, &fileTypeSignatures());
  EXPECT_LE(registry.size(), 46u);
  for (const FileTypeSignature* record : registry) {
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->create, nullptr);
    for (const FileTypePattern& p : record->patterns) EXPECT_LE(p.length, 16u);
  }
}

}  // namespace

}  // namespace FileIdentificationTestFile
