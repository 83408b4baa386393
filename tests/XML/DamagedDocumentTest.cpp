// Real XML files cut short or with bytes changed: every load ends in a result,
// never a crash, a hang or a read outside the data (run this binary under the
// sanitizer build too).

#include "XML/Document.h"

#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DamagedDocumentTestFile {

namespace {

const char* const kSamples[] = {"XMP.xml", "Geotag.gpx", "Geotag.xml", "PLIST-xml.plist"};

std::string sampleText(const char* name) {
  const auto bytes = TestKit::readFileBytes(TestKit::samplePath(name));
  return std::string(bytes.begin(), bytes.end());
}

// Anything that loaded must be a usable tree: walk it and print it again.
void walk(const XML::Element& element, int depth) {
  ASSERT_LT(depth, 1000);
  for (XML::Element child = element.firstChildElement(); child; child = child.nextSiblingElement())
    walk(child, depth + 1);
}

TEST(XMLDamagedDocumentTest, CutShortBeforeTheRootEndsGivesFalse) {
  for (const char* name : kSamples) {
    SCOPED_TRACE(name);
    const std::string text = sampleText(name);
    const std::size_t rootEnd = text.rfind('>');
    ASSERT_NE(rootEnd, std::string::npos);
    for (std::size_t cut = 0; cut < text.size(); cut += (cut < 64 || cut + 64 > rootEnd) ? 1 : 5) {
      XML::Document document;
      const bool loaded = document.parse(text.substr(0, cut));
      if (cut <= rootEnd) {
        EXPECT_FALSE(loaded) << "cut at " << cut;
        EXPECT_FALSE(document.rootElement());
      } else {
        EXPECT_TRUE(loaded) << "cut at " << cut;
      }
    }
  }
}

TEST(XMLDamagedDocumentTest, ChangedBytesLoadOrFailCleanly) {
  std::uint32_t state = 2024;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (const char* name : kSamples) {
    SCOPED_TRACE(name);
    const std::string text = sampleText(name);
    for (std::size_t at = 0; at < text.size(); at += 3) {
      for (unsigned char mask : {0x80, 0x01, 0x20}) {
        std::string damaged = text;
        damaged[at] = static_cast<char>(damaged[at] ^ mask);
        XML::Document document;
        if (document.parse(damaged)) walk(document.rootElement(), 0);
        if (HasFatalFailure()) return;
      }
    }
    for (int round = 0; round < 300; ++round) {
      std::string damaged = text;
      for (int n = 0; n < 8; ++n) damaged[next() % damaged.size()] = static_cast<char>(next());
      XML::Document document;
      if (document.parse(damaged)) {
        walk(document.rootElement(), 0);
        XML::Document again;
        EXPECT_TRUE(again.parse(document.toText())) << again.errorText();
      }
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace

}  // namespace DamagedDocumentTestFile
