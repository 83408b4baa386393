#include "TestKit/ContentScanKit.h"

#include "ContentAnalysis/ContentRecognizer.h"
#include "ContentAnalysis/ContentType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

using namespace ContentRecognition;

namespace ContentScanKit {

std::vector<int> gAnalyses;

namespace {

// Recognizers may run on a scan's workers as well.
std::mutex gAnalysesMutex;
std::thread::id gRegisterThread;
int gAnalysesElsewhere = 0;

void recordAnalysis(int slot) {
  std::lock_guard<std::mutex> lock(gAnalysesMutex);
  gAnalyses.push_back(slot);
  if (std::this_thread::get_id() != gRegisterThread) ++gAnalysesElsewhere;
}

ContentTypeDefinition gSlotDefinitions[kSlots];
bool gSlotClaims[kSlots];

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

template <int Slot>
class SlotRecognizer : public ContentRecognizer {
 public:
  explicit SlotRecognizer(Utils::DataView* view) : ContentRecognizer(view, &gSlotDefinitions[Slot]) {}
  static ContentRecognizer* create(Utils::DataView* view) { return new SlotRecognizer(view); }

 protected:
  ErrorCodes::EResult doAnalyze() override {
    recordAnalysis(Slot);
    const std::uint8_t* sizes = udatathrow(16 + 8 * Slot, 8);
    const std::uint32_t first = le32(sizes);
    const std::uint32_t second = le32(sizes + 4);
    const FileInf::EFileType type = definition()->FileTypes[0];
    if (first == kFail) return ErrorCodes::resNotImplemented;
    if (first == kReadPast) udatathrow(std::uint64_t{1} << 40, 1);
    if (first == kThrow) throw std::runtime_error("planted failure");
    if (first == kThrowOther) throw 7;
    if (gSlotClaims[Slot]) {
      addClaimedFile(type, first, second == kAllVerified ? verifiedAll : second, "");
      return ErrorCodes::resOK;
    }
    addRecognizedFile(type, first, "");
    addRecognizedFile(type, second, "");
    return ErrorCodes::resOK;
  }
};

template <std::size_t... I>
constexpr std::array<ContentTypeRegister::CreateFunction, sizeof...(I)> makeFactories(std::index_sequence<I...>) {
  return {&SlotRecognizer<static_cast<int>(I)>::create...};
}
constexpr auto kFactories = makeFactories(std::make_index_sequence<kSlots>());

ContentRecognizer* createNothing(Utils::DataView*) { return nullptr; }

ContentTypeDefinition makeDefinition(const TypeRow& row) {
  ContentTypeDefinition d{};
  std::strncpy(d.Name, row.name, sizeof d.Name - 1);
  d.Priority = row.priority;
  d.ValidationMethod = row.validation;
  d.SizeCalculationMethod = row.sizing;
  d.ScanFlags = row.flags;
  d.MinAllowedSize = row.minSize;
  d.MaxAllowedSize = row.maxSize;
  for (std::size_t i = 0; i < row.signatures.size() && i < maxSignatures; ++i) {
    ContentTypeSignature& s = d.Signatures[i];
    s.Offset = row.signatures[i].offset;
    s.Length = static_cast<std::uint8_t>(row.signatures[i].bytes.size());
    std::memcpy(s.Bytes, row.signatures[i].bytes.data(), std::min<std::size_t>(s.Length, maxSignatureLength));
  }
  d.FileTypes[0] = row.fileType;
  return d;
}

}  // namespace

TypeRegister::TypeRegister() {
  std::lock_guard<std::mutex> lock(gAnalysesMutex);
  gAnalyses.clear();
  gRegisterThread = std::this_thread::get_id();
  gAnalysesElsewhere = 0;
}

TypeRegister::~TypeRegister() {
  std::lock_guard<std::mutex> lock(gAnalysesMutex);
  gAnalyses.clear();
}

int analysesElsewhere() {
  std::lock_guard<std::mutex> lock(gAnalysesMutex);
  return gAnalysesElsewhere;
}

int TypeRegister::add(const TypeRow& row) {
  const int slot = static_cast<int>(FRegister.count());
  gSlotDefinitions[slot] = makeDefinition(row);
  gSlotClaims[slot] = row.claims;
  FRegister.add(&gSlotDefinitions[slot], kFactories[slot], row.name);
  return slot;
}

int TypeRegister::addWithoutRecognizer(const TypeRow& row) {
  const int slot = static_cast<int>(FRegister.count());
  gSlotDefinitions[slot] = makeDefinition(row);
  gSlotClaims[slot] = row.claims;
  FRegister.add(&gSlotDefinitions[slot], &createNothing, row.name);
  return slot;
}

void Image::put(std::uint64_t offset, const std::string& text) {
  ASSERT_LE(offset + text.size(), FBytes.size());
  std::memcpy(FBytes.data() + offset, text.data(), text.size());
}

void Image::setSizes(std::uint64_t header, int slot, std::uint32_t first, std::uint32_t second) {
  const std::uint64_t at = header + 16 + 8 * static_cast<std::uint64_t>(slot);
  ASSERT_LE(at + 8, FBytes.size());
  for (int i = 0; i < 4; ++i) {
    FBytes[at + i] = static_cast<std::uint8_t>(first >> (8 * i));
    FBytes[at + 4 + i] = static_cast<std::uint8_t>(second >> (8 * i));
  }
}

void PrintTo(const Found& found, std::ostream* out) {
  *out << "{'" << found.type << "' type " << static_cast<std::uint32_t>(found.fileType);
  for (const auto& [b, e] : found.extents) *out << " [" << b << "," << e << ")";
  *out << "}";
}

Found describe(const RecognizedFile& file) {
  Found found{file.contentType != nullptr ? file.contentType->name() : "", file.fileType, {}};
  for (const Utils::Extent& e : file.extents) found.extents.emplace_back(e.begin(), e.end());
  return found;
}

ScanOutcome scanAll(ContentAnalyzer& analyzer, Utils::DataView& view, std::uint32_t firstOffset,
                    std::uint32_t endOffset) {
  ScanOutcome outcome;
  outcome.result = analyzer.beginScan(view, 0, view.blockCount(), firstOffset, endOffset);
  if (outcome.result != ErrorCodes::resOK) return outcome;
  while (!analyzer.isFinished()) {
    outcome.result = analyzer.scanNextBlock();
    RecognizedFile file;
    while (analyzer.popRecognizedFile(file)) outcome.files.push_back(describe(file));
    if (outcome.result != ErrorCodes::resOK) break;
  }
  EXPECT_EQ(analyzer.endScan(), ErrorCodes::resOK);
  return outcome;
}

}  // namespace ContentScanKit
