// Content types: file-type lists read from a definition, options, and the
// enabled flag with the notification that makes the scan rebuild its matching.
#include "ContentAnalysis/ContentTypeImpl.h"

#include "ContentAnalysis/ContentRecognizer.h"
#include "ContentAnalysis/ContentTypeEnableListener.h"
#include "ContentAnalysis/ContentTypeTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace ContentTypeImplTestFile {

using namespace ContentRecognition;

namespace {

struct RecordingListener : ContentTypeEnableListener {
  std::vector<std::pair<ContentTypeImpl*, bool>> calls;
  void contentTypeEnabledChanged(ContentTypeImpl* type, bool enabled) override { calls.emplace_back(type, enabled); }
};

ContentTypeDefinition optionDefinition() {
  ContentTypeDefinition d{};
  std::strcpy(d.Name, "Options");
  d.FileTypes[0] = FileInf::ftZIP;
  d.Options[0] = {"mode", "fast"};
  d.Options[1] = {nullptr, "ignored"};  // empty entry: the ones behind it still count
  d.Options[2] = {"limit", "0123456789"};
  d.Options[5] = {"mode", "exact"};  // a later equal key wins
  return d;
}

class OptionRecognizer : public ContentRecognizer {
 public:
  explicit OptionRecognizer(const ContentTypeDefinition* d) : ContentRecognizer(nullptr, d) {}
  using ContentRecognizer::options;
};

}  // namespace

TEST(ContentTypeImpl, FileTypesStopAtTheFirstZeroOrTheArrayEnd) {
  ContentTypeDefinition full{};
  for (std::size_t i = 0; i < maxFileTypes; ++i) full.FileTypes[i] = static_cast<FileInf::EFileType>(i + 1);
  ContentTypeImpl fullType(&full, nullptr);
  EXPECT_EQ(fullType.fileTypeCount(), 32u);
  EXPECT_EQ(fullType.fileType(31), 32u);
  EXPECT_EQ(fullType.fileType(32), FileInf::ftUnknown);

  ContentTypeDefinition gap{};
  gap.FileTypes[0] = FileInf::ftBMP;
  gap.FileTypes[2] = FileInf::ftPCX;  // behind the terminating 0
  ContentTypeImpl gapType(&gap, nullptr);
  EXPECT_EQ(gapType.fileTypeCount(), 1u);
  EXPECT_EQ(gapType.fileType(1), FileInf::ftUnknown);
}

TEST(ContentTypeImpl, AnswersFromItsTableRow) {
  ContentTypeImpl qt(&contentTypeTable[ctrQuickTime], nullptr);
  EXPECT_STREQ(qt.name(), "QuickTime");
  // The first table's 21 and the added HEIC and AVIF pictures (tools/content-types-added.md).
  EXPECT_EQ(qt.fileTypeCount(), 23u);
  EXPECT_EQ(qt.fileType(21), FileInf::ftHEIC);
  EXPECT_EQ(qt.fileType(1), FileInf::ftMP4);
  EXPECT_EQ(qt.priority(), 250);
  EXPECT_EQ(qt.minAllowedSize(), 512u);
  EXPECT_EQ(qt.maxAllowedSize(), 34359738368ull);
  EXPECT_TRUE(qt.isEnabled());
  EXPECT_FALSE(qt.hasOption("anything"));
  EXPECT_EQ(qt.definition(), &contentTypeTable[ctrQuickTime]);
}

TEST(ContentTypeImpl, OptionsComeFromTheDefinitionAndOnlyExistingKeysChange) {
  const ContentTypeDefinition d = optionDefinition();
  ContentTypeImpl type(&d, nullptr);
  EXPECT_TRUE(type.hasOption("mode"));
  EXPECT_TRUE(type.hasOption("limit"));
  EXPECT_FALSE(type.hasOption("ignored"));

  char buffer[16];
  ASSERT_TRUE(type.option("mode", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "exact");

  EXPECT_FALSE(type.setOption("unknown", "x"));
  EXPECT_FALSE(type.hasOption("unknown"));
  EXPECT_FALSE(type.option("unknown", buffer, sizeof buffer));

  EXPECT_TRUE(type.setOption("mode", "slow"));
  ASSERT_TRUE(type.option("mode", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "slow");
}

TEST(ContentTypeImpl, OptionCopiesAtMostSizeMinusOneCharacters) {
  const ContentTypeDefinition d = optionDefinition();
  ContentTypeImpl type(&d, nullptr);
  struct Case {
    std::uint32_t size;
    bool answer;
    const char* text;  // null: no text is delivered
  };
  const Case cases[] = {
      {11, true, "0123456789"},  // exactly fits
      {5, true, "0123"},         // cut, still terminated
      {1, true, ""},
      {0, false, nullptr},  // no room even for the NUL: nothing is written
  };
  for (const Case& c : cases) {
    char buffer[20];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(type.option("limit", buffer, c.size), c.answer) << "size " << c.size;
    if (c.text != nullptr) {
      EXPECT_STREQ(buffer, c.text) << "size " << c.size;
    }
    // Nothing is written at or behind index size (so nothing at all for 0).
    for (std::size_t i = c.size; i < sizeof buffer; ++i)
      EXPECT_EQ(buffer[i], '#') << "size " << c.size << " index " << i;
  }
}

TEST(ContentTypeImpl, HandsItsCurrentOptionsToARecognizer) {
  const ContentTypeDefinition d = optionDefinition();
  ContentTypeImpl type(&d, nullptr);
  ASSERT_TRUE(type.setOption("limit", "7"));
  OptionRecognizer recognizer(&d);
  type.applyOptions(&recognizer);
  const ContentRecognizer::Options expected{{"limit", "7"}, {"mode", "exact"}};
  EXPECT_EQ(recognizer.options(), expected);
}

TEST(ContentTypeImpl, TellsTheAnalyzerOnlyAboutRealChanges) {
  RecordingListener listener;
  ContentTypeImpl type(&contentTypeTable[ctrZOO], &listener);
  type.setEnabled(true);  // already enabled
  EXPECT_TRUE(listener.calls.empty());
  type.setEnabled(false);
  type.setEnabled(false);
  type.setEnabled(true);
  const std::vector<std::pair<ContentTypeImpl*, bool>> expected{{&type, false}, {&type, true}};
  EXPECT_EQ(listener.calls, expected);
  EXPECT_TRUE(type.isEnabled());
}

// The engine enables a content type exactly when one of its file types is
// wanted; with the table every file type selects one content type.
TEST(ContentTypeImpl, EnablingByWantedFileTypes) {
  RecordingListener listener;
  std::vector<std::unique_ptr<ContentTypeImpl>> types;
  for (std::uint32_t row = 0; row < contentTypeRowCount; ++row)
    types.push_back(std::make_unique<ContentTypeImpl>(&contentTypeTable[row], &listener));

  const std::set<FileInf::EFileType> wanted{FileInf::ftDNG, FileInf::ftM4A, FileInf::ftZOO, FileInf::ftBMPRaw};
  for (auto& type : types) {
    bool enable = false;
    for (unsigned i = 0; i < type->fileTypeCount(); ++i) enable = enable || wanted.count(type->fileType(i));
    type->setEnabled(enable);
  }

  std::set<std::uint32_t> enabled;
  for (std::uint32_t row = 0; row < contentTypeRowCount; ++row)
    if (types[row]->isEnabled()) enabled.insert(row);
  EXPECT_EQ(enabled, (std::set<std::uint32_t>{ctrBitmap, ctrQuickTime, ctrTaggedImageFileFormat, ctrZOO}));
  // One notification per disabled type, none for those that stayed enabled.
  EXPECT_EQ(listener.calls.size(), contentTypeRowCount - 4);
  for (const auto& call : listener.calls) EXPECT_FALSE(call.second);

  // Wanting a type again later re-enables only its own content type.
  listener.calls.clear();
  types[ctrZOO]->setEnabled(false);
  types[ctrWRI]->setEnabled(true);
  EXPECT_EQ(listener.calls.size(), 2u);
  EXPECT_EQ(listener.calls[1].first, types[ctrWRI].get());
}

}  // namespace ContentTypeImplTestFile
