// The content-type register: registrations in the caller's order, recognizers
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

namespace ContentTypeRegisterTestFile {

using namespace ContentRecognition;

namespace {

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

TEST(ContentTypeRegister, IndexesBeyondTheCountThrow) {
  ContentTypeRegister reg;
  addTestRows(reg, std::integer_sequence<std::uint32_t, ctrZOO>{});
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
  // File types 1 to 265 of the first table and the four added after it.
  ASSERT_EQ(listing.size(), 269u);
  EXPECT_EQ(listing.at("WEBM"),
            "WEBM;webm;Video;WebM Video;ContentRecognizerMatroska;Matroska/WebM;512;68719476736");
  EXPECT_EQ(listing.at("HEIC"), "HEIC;heic;Image;HEIF/HEIC Image;ContentRecognizerQuickTime;QuickTime;512;34359738368");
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

}  // namespace ContentTypeRegisterTestFile
