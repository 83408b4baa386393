// The content-type register: the program's list in table order, recognizers
// made for a registration with the content type's options, and the listing of
// file types with their content types.
#include "ContentAnalysis/ContentTypeRegister.h"

#include "BlockIO/MemoryDataView.h"
#include "ContentAnalysis/ContentRecognizer.h"
#include "ContentAnalysis/ContentTypeImpl.h"
#include "ContentAnalysis/ContentTypeTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ContentRecognition;

namespace {

std::uint32_t rowOfClass(const std::string& className) {
  for (std::uint32_t row = 0; row < contentTypeRowCount; ++row)
    if (className == contentTypeClassNames[row]) return row;
  return contentTypeRowCount;
}

bool isDefinitionOnly(const ContentTypeDefinition& d) {
  return d.ValidationMethod == vmSignatureOnly && d.SizeCalculationMethod == scmUntilNextFile &&
         d.Priority == 255 && d.ScanFlags == 0;
}

// A stand-in for a recognizer class, for registers built by the tests only.
template <std::uint32_t Row>
class TestRecognizer : public ContentRecognizer {
 public:
  explicit TestRecognizer(Utils::DataView* view) : ContentRecognizer(view, &contentTypeTable[Row]) {}
  static ContentRecognizer* create(Utils::DataView* view) { return new TestRecognizer(view); }
  using ContentRecognizer::options;
};

template <std::uint32_t... Rows>
void addTestRows(ContentTypeRegister& reg, std::integer_sequence<std::uint32_t, Rows...>) {
  (reg.add(&contentTypeTable[Rows], &TestRecognizer<Rows>::create, contentTypeClassNames[Rows]), ...);
}

ContentRecognizer* createNothing(Utils::DataView*) { return nullptr; }

}  // namespace

TEST(ContentTypeRegister, ProgramListFollowsTheTableOrder) {
  ContentTypeRegister& reg = ContentTypeRegister::instance();
  EXPECT_EQ(&ContentTypeRegister::instance(), &reg);
  ASSERT_LE(reg.count(), contentTypeRowCount);

  Utils::MemoryDataView view(std::vector<std::uint8_t>(64, 0));
  std::vector<bool> registered(contentTypeRowCount, false);
  std::uint32_t previousRow = 0;
  for (std::uint32_t i = 0; i < reg.count(); ++i) {
    const ContentTypeRegister::CTRegistration& r = reg.registration(i);
    SCOPED_TRACE(r.ClassName);
    const std::uint32_t row = rowOfClass(r.ClassName);
    ASSERT_LT(row, contentTypeRowCount) << "not a class of the table";
    // Strictly ascending rows: the table's order, each row once. The scan
    // breaks ties between equal priorities by this index, so e.g. Exif JPEG
    // (row 14) goes before Generic JPEG (row 18) with the same signature.
    if (i > 0) {
      EXPECT_GT(row, previousRow);
    }
    previousRow = row;
    registered[row] = true;
    EXPECT_EQ(r.Definition, &contentTypeTable[row]);
    EXPECT_EQ(reg.contentTypeDefinition(i), r.Definition);
    // The factory makes the class of that row, not another one.
    const auto recognizer = reg.createRecognizer(nullptr, i, &view);
    ASSERT_TRUE(recognizer);
    EXPECT_EQ(recognizer->definition(), r.Definition);
  }
  // Every definition-only row is there; the other rows join with their classes.
  for (std::uint32_t row = 0; row < contentTypeRowCount; ++row) {
    if (isDefinitionOnly(contentTypeTable[row])) {
      EXPECT_TRUE(registered[row]) << contentTypeClassNames[row];
    }
  }
}

TEST(ContentTypeRegister, IndexesBeyondTheCountThrow) {
  ContentTypeRegister& reg = ContentTypeRegister::instance();
  Utils::MemoryDataView view(std::vector<std::uint8_t>(8, 0));
  const auto count = static_cast<std::uint32_t>(reg.count());
  EXPECT_THROW(reg.contentTypeDefinition(count), std::out_of_range);
  EXPECT_THROW(reg.createRecognizer(nullptr, count, &view), std::out_of_range);
  EXPECT_THROW(reg.registration(count), std::out_of_range);
}

TEST(ContentTypeRegister, AddKeepsTheCallersOrderWhateverThePriorities) {
  // Rows 42 (priority 50), 58 (250) and 0 (150), added in that order.
  ContentTypeRegister reg;
  addTestRows(reg, std::integer_sequence<std::uint32_t, ctrPortableNetworkGraphics, ctrZSoftPCX,
                                         ctrAdobeDirectorCompressedResource>{});
  ASSERT_EQ(reg.count(), 3u);
  EXPECT_EQ(reg.contentTypeDefinition(0), &contentTypeTable[ctrPortableNetworkGraphics]);
  EXPECT_EQ(reg.contentTypeDefinition(1), &contentTypeTable[ctrZSoftPCX]);
  EXPECT_EQ(reg.contentTypeDefinition(2), &contentTypeTable[ctrAdobeDirectorCompressedResource]);
  EXPECT_EQ(reg.registration(1).ClassName, "ContentRecognizerZSoftPCX");
}

TEST(ContentTypeRegister, NewRecognizerCarriesTheContentTypesOptionsAtThatMoment) {
  static ContentTypeDefinition withOptions = [] {
    ContentTypeDefinition d{};
    std::strcpy(d.Name, "Options");
    d.FileTypes[0] = FileInf::ftZIP;
    d.Options[0] = {"depth", "2"};
    return d;
  }();
  struct OptionRecognizer : ContentRecognizer {
    explicit OptionRecognizer(Utils::DataView* v) : ContentRecognizer(v, &withOptions) {}
    static ContentRecognizer* create(Utils::DataView* v) { return new OptionRecognizer(v); }
    using ContentRecognizer::options;
  };
  ContentTypeRegister reg;
  reg.add(&withOptions, &OptionRecognizer::create, "OptionRecognizer");
  ContentTypeImpl type(&withOptions, nullptr);
  Utils::MemoryDataView view(std::vector<std::uint8_t>(8, 0));

  const auto first = reg.createRecognizer(&type, 0, &view);
  ASSERT_TRUE(type.setOption("depth", "5"));
  const auto second = reg.createRecognizer(&type, 0, &view);
  EXPECT_EQ(static_cast<OptionRecognizer&>(*first).options().at("depth"), "2");
  EXPECT_EQ(static_cast<OptionRecognizer&>(*second).options().at("depth"), "5");
  EXPECT_NE(first, second);
}

TEST(ContentTypeRegister, FactoryThatMakesNothingGivesNoRecognizer) {
  ContentTypeRegister reg;
  reg.add(&contentTypeTable[ctrZOO], &createNothing, "Nothing");
  Utils::MemoryDataView view(std::vector<std::uint8_t>(8, 0));
  ContentTypeImpl type(&contentTypeTable[ctrZOO], nullptr);
  EXPECT_FALSE(reg.createRecognizer(&type, 0, &view));
}

TEST(ContentTypeRegister, ListingOfEveryFileTypeOfTheFullTable) {
  ContentTypeRegister reg;
  addTestRows(reg, std::make_integer_sequence<std::uint32_t, contentTypeRowCount>{});
  const auto listing = reg.listAll();
  ASSERT_EQ(listing.size(), 265u);
  EXPECT_EQ(listing.at("BMP"), "BMP;bmp;Image;Windows Bitmap;ContentRecognizerBitmap;Windows Bitmap;512;134217728");
  EXPECT_EQ(listing.at("ZOO"), "ZOO;zoo;Archive;ZOO Archive;ContentRecognizerZOO;ZOO Archive;512;32000000");

  // Byte order of the keys: digits before upper-case letters.
  const std::vector<std::string> firstKeys{"123", "12M", "16SV", "3DM", "3FR", "3G2", "3GP", "68K", "8SVX"};
  std::vector<std::string> keys;
  for (const auto& entry : listing) keys.push_back(entry.first);
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 9), firstKeys);
  EXPECT_EQ(keys.back(), "ZOO");
}

TEST(ContentTypeRegister, ListingKeepsTheFirstRegistrationOfAFileType) {
  ContentTypeRegister reg;
  reg.add(&contentTypeTable[ctrExifJPEG], &createNothing, "First");
  reg.add(&contentTypeTable[ctrExifJPEG], &createNothing, "Second");
  const auto listing = reg.listAll();
  ASSERT_EQ(listing.size(), 2u);  // ExifJPEG and MPO
  EXPECT_NE(listing.at("MPO").find(";First;"), std::string::npos);
  EXPECT_NE(listing.at("ExifJPEG").find(";First;"), std::string::npos);
}
