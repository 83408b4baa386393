#include "Defragmenter/Jpeg/Impl/JpegMarkers.h"

#include <gtest/gtest.h>

namespace ContentRecognition::Jpeg {

namespace JpegMarkersTestFile {
namespace {

struct NameCase {
  std::uint8_t FCode;
  const char* FName;
};

TEST(JpegMarkersTest, NamesEveryCodeOfTheStandardAndNoOther) {
  const NameCase cases[] = {
      {0x00, "UNDEFINED(00)"}, {0x01, "TEM"},   {0x02, "UNDEFINED(02)"}, {0xBF, "UNDEFINED(BF)"},
      {0xC0, "SOF0"},          {0xC3, "SOF3"},  {0xC4, "DHT"},           {0xC5, "SOF5"},
      {0xC7, "SOF7"},          {0xC8, "UNDEFINED(C8)"}, {0xC9, "SOF9"},  {0xCA, "SOF10"},
      {0xCB, "SOF11"},         {0xCC, "DAC"},   {0xCD, "SOF13"},         {0xCF, "SOF15"},
      {0xD0, "RST0"},          {0xD7, "RST7"},  {0xD8, "SOI"},           {0xD9, "EOI"},
      {0xDA, "SOS"},           {0xDB, "DQT"},   {0xDC, "DNL"},           {0xDD, "DRI"},
      {0xDE, "DHP"},           {0xDF, "EXP"},   {0xE0, "APP0"},          {0xE1, "APP1"},
      {0xEF, "APP15"},         {0xF0, "JPG0"},  {0xF6, "JPG6"},          {0xF7, "SOF48"},
      {0xF8, "LSE"},           {0xF9, "JPG9"},  {0xFD, "JPG13"},         {0xFE, "COM"},
      {0xFF, "UNDEFINED(FF)"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(markerName(c.FCode), c.FName) << int{c.FCode};
}

struct ClassCase {
  std::uint8_t FCode;
  bool FRst, FSof, FSoiOrEoi, FLength, FSos, FKnown;
};

TEST(JpegMarkersTest, ClassifiesCodesAtTheEdgesOfEachRange) {
  const ClassCase cases[] = {
      //code  rst    sof    soi/eoi length sos    known
      {0x00, false, false, false, false, false, false},
      {0x01, false, false, false, true,  false, true},
      {0x02, false, false, false, false, false, false},
      {0xBF, false, false, false, false, false, false},
      {0xC0, false, true,  false, true,  false, true},
      {0xC2, false, true,  false, true,  false, true},
      {0xC4, false, false, false, true,  false, true},
      {0xC7, false, true,  false, true,  false, true},
      {0xC8, false, false, false, false, false, false},
      {0xCB, false, true,  false, true,  false, true},
      {0xCC, false, false, false, true,  false, true},
      {0xCD, false, true,  false, true,  false, true},
      {0xCF, false, true,  false, true,  false, true},
      {0xD0, true,  false, false, false, false, false},
      {0xD7, true,  false, false, false, false, false},
      {0xD8, false, false, true,  false, false, true},
      {0xD9, false, false, true,  false, false, true},
      {0xDA, false, false, false, false, true,  true},
      {0xDB, false, false, false, true,  false, true},
      {0xE1, false, false, false, true,  false, true},
      {0xF7, false, true,  false, true,  false, true},
      {0xFE, false, false, false, true,  false, true},
      {0xFF, false, false, false, false, false, false},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(int{c.FCode});
    EXPECT_EQ(isRstMarker(c.FCode), c.FRst);
    EXPECT_EQ(isSofMarker(c.FCode), c.FSof);
    EXPECT_EQ(isSoiOrEoi(c.FCode), c.FSoiOrEoi);
    EXPECT_EQ(hasSegmentLength(c.FCode), c.FLength);
    EXPECT_EQ(isSosMarker(c.FCode), c.FSos);
    EXPECT_EQ(isKnownMarker(c.FCode), c.FKnown);
  }
}

// The name table and the class tests are two views of one vocabulary: a code
// is known exactly when it has a name and is no restart marker, and every
// frame header is named SOF.
TEST(JpegMarkersTest, NamesAndClassesAgreeForEveryCode) {
  for (unsigned code = 0; code < 256; ++code) {
    const auto m = static_cast<std::uint8_t>(code);
    const std::string name = markerName(m);
    SCOPED_TRACE(name);
    EXPECT_EQ(isKnownMarker(m), name.rfind("UNDEFINED(", 0) != 0 && !isRstMarker(m));
    EXPECT_EQ(isSofMarker(m), name.rfind("SOF", 0) == 0);
  }
}

}  // namespace
}  // namespace JpegMarkersTestFile

}  // namespace ContentRecognition::Jpeg
