// A recognizer measures a file from the header's own size field, which on a
// damaged or cut-off device can claim more than the device holds. The engine
// keeps what exists instead of losing the whole file to a failed read or
// padding it with bytes that were never on the device.
#include "BlockIO/ExtentList.h"
#include "ContentAnalysis/ContentRecognizer.h"
#include "ContentAnalysis/ContentTypeDefinition.h"
#include "ContentAnalysis/ContentTypeRegister.h"
#include "Engine/Device.h"
#include "Engine/KorvexImpl.h"
#include "Support/FakeDevices.h"
#include "Support/RecordingHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

namespace FoundFileClippingTestFile {

namespace {

using namespace EngineTest;

ContentRecognition::ContentTypeDefinition sizedDefinition() {
  ContentRecognition::ContentTypeDefinition d{};
  std::strncpy(d.Name, "Sized by its header", sizeof d.Name - 1);
  d.Priority = 1;
  d.ValidationMethod = ContentRecognition::vmSignatureOnly;
  d.SizeCalculationMethod = ContentRecognition::scmRecognizer;
  d.Signatures[0].Offset = 0;
  d.Signatures[0].Length = 6;
  std::memcpy(d.Signatures[0].Bytes, "VXSIZE", 6);
  d.MinAllowedSize = 1;
  d.MaxAllowedSize = std::uint64_t{1} << 40;
  d.FileTypes[0] = FileInf::ftBMP;
  return d;
}
const ContentRecognition::ContentTypeDefinition kSized = sizedDefinition();

// The file is [0, size) with size the little-endian u32 after the signature.
class SizedRecognizer : public ContentRecognition::ContentRecognizer {
 public:
  explicit SizedRecognizer(Utils::DataView* view) : ContentRecognizer(view, &kSized) {}
  static ContentRecognizer* create(Utils::DataView* view) { return new SizedRecognizer(view); }

 protected:
  ErrorCodes::EResult doAnalyze() override {
    const std::uint8_t* p = udatathrow(6, 4);
    addRecognizedFile(FileInf::ftBMP, std::uint32_t{p[0]} | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24, "");
    return ErrorCodes::resOK;
  }
};

void plant(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint32_t size) {
  std::memcpy(bytes.data() + at, "VXSIZE", 6);
  for (int i = 0; i < 4; ++i) bytes[at + 6 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  for (std::uint64_t i = at + 10; i < at + size && i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
}

TEST(FoundFileClippingTest, AFileMeasuredPastTheDeviceEndIsRecoveredUpToThatEnd) {
  ContentRecognition::ContentTypeRegister types;
  types.add(&kSized, &SizedRecognizer::create, "SizedRecognizer");
  // 64 blocks (32 KiB): a whole file at block 2, and one at block 60 whose
  // header claims 8 KiB where 2 KiB are left.
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(64 * 512, 0);
  plant(*bytes, 1024, 3000);
  plant(*bytes, 30720, 8192);
  FakeDeviceManager manager;
  FakeDeviceSetup setup;
  setup.FIdentifier = "cut-off card";
  setup.FBytes = bytes;
  manager.addVirtual(setup);
  VX::KorvexImpl engine(&manager, types);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);

  RecordingHandler handler;
  engine.setEventHandler(&handler);
  ASSERT_EQ(engine.scan(engine.virtualDevice(0)), ErrorCodes::resOK);
  for (const std::string& v : handler.violations()) ADD_FAILURE() << v;
  EXPECT_EQ(handler.canceled(), 0);
  const std::vector<RecoveredFile> files = handler.completed();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].FBytes, std::vector<std::uint8_t>(bytes->begin() + 1024, bytes->begin() + 4024));
  EXPECT_EQ(files[1].FSize, 2048u);
  EXPECT_EQ(files[1].FBytes, std::vector<std::uint8_t>(bytes->begin() + 30720, bytes->end()));
}

// An image file's size need not be a multiple of the block size: its last
// block is read padded with zeros, but the device ends at its last byte. A
// file measured past that end comes back with the image's bytes only.
struct PartialBlockCase {
  const char* FName;
  std::size_t FDeviceSize;
};

class PartialLastBlockTest : public ::testing::TestWithParam<PartialBlockCase> {};

TEST_P(PartialLastBlockTest, AFileReachingTheDeviceEndEndsAtItsLastByte) {
  ContentRecognition::ContentTypeRegister types;
  types.add(&kSized, &SizedRecognizer::create, "SizedRecognizer");
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(GetParam().FDeviceSize, 0);
  plant(*bytes, 30720, 8192);  // at block 60, claiming more than is left
  FakeDeviceManager manager;
  FakeDeviceSetup setup;
  setup.FIdentifier = "cut image";
  setup.FBytes = bytes;
  manager.addVirtual(setup);
  VX::KorvexImpl engine(&manager, types);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);

  RecordingHandler handler;
  engine.setEventHandler(&handler);
  ASSERT_EQ(engine.scan(engine.virtualDevice(0)), ErrorCodes::resOK);
  for (const std::string& v : handler.violations()) ADD_FAILURE() << v;
  const std::vector<RecoveredFile> files = handler.completed();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].FSize, bytes->size() - 30720);
  EXPECT_EQ(files[0].FBytes, std::vector<std::uint8_t>(bytes->begin() + 30720, bytes->end()));
}

INSTANTIATE_TEST_SUITE_P(DeviceSizes, PartialLastBlockTest, ::testing::Values(
  PartialBlockCase{"WholeBlocks", 64 * 512},
  PartialBlockCase{"HundredBytesShort", 64 * 512 - 100},
  PartialBlockCase{"OneByteIntoTheLastBlock", 61 * 512 + 1},
  PartialBlockCase{"LastBlockIsTheFilesFirst", 60 * 512 + 422}),
  [](const auto& i) { return std::string(i.param.FName); });

// A reassembly that delivers, when the scan ends, the files it was given:
// rebuilt files do not pass the analysis's own checks of sizes and ends.
class DeliveringReassembly : public ContentRecognition::ReassemblyHook {
 public:
  explicit DeliveringReassembly(std::vector<Utils::ExtentList> files) : FToDeliver(std::move(files)) {}
  void notifyAllocations(const Utils::ExtentList&) override {}
  void scanUntil(std::uint64_t) override {}
  void finalize() override {
    for (const Utils::ExtentList& extents : FToDeliver) {
      ContentRecognition::RecognizedFile file;
      file.fileType = FileInf::ftExifJPEG;
      file.extents = extents;
      FReady.push_back(file);
    }
  }
  bool hasRecognizedFiles() const override { return !FReady.empty(); }
  ContentRecognition::RecognizedFile popRecognizedFile() override {
    ContentRecognition::RecognizedFile file = FReady.front();
    FReady.pop_front();
    return file;
  }

 private:
  std::vector<Utils::ExtentList> FToDeliver;
  std::deque<ContentRecognition::RecognizedFile> FReady;
};

TEST(FoundFileClippingTest, ARebuiltFilePastTheDeviceEndKeepsItsPartOnTheDevice) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(64 * 512);
  for (std::size_t i = 0; i < bytes->size(); ++i) (*bytes)[i] = static_cast<std::uint8_t>(i * 13 + 1);
  Utils::ExtentList crossing;  // two fragments, the second running 6 KiB past the end
  crossing.append(4096, 8192);
  crossing.append(30720, 38912);
  Utils::ExtentList outside;
  outside.append(40960, 45056);
  ContentRecognition::ContentTypeRegister noTypes;
  FakeDeviceManager manager;
  FakeDeviceSetup setup;
  setup.FIdentifier = "cut-off card";
  setup.FBytes = bytes;
  manager.addVirtual(setup);
  VX::KorvexImpl engine(&manager, noTypes, [&](Utils::DataView&, std::uint32_t) {
    return std::make_shared<DeliveringReassembly>(std::vector<Utils::ExtentList>{crossing, outside});
  });
  engine.setFragmentedEnabled(true);
  engine.setFileTypeEnabled(FileInf::ftExifJPEG, true);  // the empty register lists no type
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);

  RecordingHandler handler;
  engine.setEventHandler(&handler);
  ASSERT_EQ(engine.scan(engine.virtualDevice(0)), ErrorCodes::resOK);
  for (const std::string& v : handler.violations()) ADD_FAILURE() << v;
  EXPECT_EQ(handler.offered(), 1);  // nothing of the second file is on the device
  const std::vector<RecoveredFile> files = handler.completed();
  ASSERT_EQ(files.size(), 1u);
  std::vector<std::uint8_t> expected(bytes->begin() + 4096, bytes->begin() + 8192);
  expected.insert(expected.end(), bytes->begin() + 30720, bytes->end());
  EXPECT_EQ(files[0].FSize, expected.size());
  EXPECT_EQ(files[0].FBytes, expected);
}

}  // namespace

}  // namespace FoundFileClippingTestFile
