#include "Foundation/StaticVariant.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace StaticVariantTestFile {

using Utils::StaticVariant;

namespace {

const std::vector<std::string> kNames{"a", "b"};

// One variant of every type, each holding a value no fallback could mimic.
std::vector<std::unique_ptr<StaticVariant>> oneOfEach() {
  std::vector<std::unique_ptr<StaticVariant>> all;
  all.push_back(std::make_unique<StaticVariant>(true));
  all.push_back(std::make_unique<StaticVariant>(42));
  all.push_back(std::make_unique<StaticVariant>(-5000000000LL));
  all.push_back(std::make_unique<StaticVariant>(1.5f));
  all.push_back(std::make_unique<StaticVariant>(2.25));
  all.push_back(std::make_unique<StaticVariant>(std::string("text")));
  all.push_back(std::make_unique<StaticVariant>(kNames.begin(), kNames.end(), 1));
  all.push_back(std::make_unique<StaticVariant>("\x01\x00\x02", 3UL));
  return all;
}

// What every getter says, as text, so two states compare in one assertion.
std::string snapshot(const StaticVariant& v) {
  std::string s = std::to_string(v.type()) + "|" + std::to_string(v.getBool()) + "|" +
                  std::to_string(v.getInteger()) + "|" + std::to_string(v.getInteger64()) + "|" +
                  std::to_string(std::bit_cast<std::uint32_t>(v.getFloat())) + "|" +
                  std::to_string(std::bit_cast<std::uint64_t>(v.getDouble())) + "|" + v.getString() + "|" +
                  std::to_string(v.getEnumOrdinal()) + "|" + std::to_string(v.enumCount()) + "|" +
                  std::to_string(v.getBlobSize()) + "|";
  if (v.getBlobData() != nullptr) s.append(v.getBlobData(), v.getBlobSize());
  return s;
}

}  // namespace

TEST(StaticVariantTest, EverySetterStoresOnlyIntoItsOwnType) {
  const std::string blob("\xFF\xFE", 2);
  const StaticVariant otherEnum(kNames.begin(), kNames.end(), 0);
  struct Setter {
    const char* name;
    std::vector<Utils::EStaticVariantType> accepts;
    std::function<bool(StaticVariant&)> apply;
  };
  const Setter setters[] = {
      {"bool", {Utils::svtBool}, [](StaticVariant& v) { return v.set(false); }},
      {"int", {Utils::svtInteger, Utils::svtEnum}, [](StaticVariant& v) { return v.set(0); }},
      {"long long", {Utils::svtInteger64}, [](StaticVariant& v) { return v.set(7LL); }},
      {"float", {Utils::svtFloat}, [](StaticVariant& v) { return v.set(0.5f); }},
      {"double", {Utils::svtDouble}, [](StaticVariant& v) { return v.set(0.75); }},
      {"string", {Utils::svtString, Utils::svtEnum}, [](StaticVariant& v) { return v.set(std::string("a")); }},
      {"literal", {Utils::svtString, Utils::svtEnum}, [](StaticVariant& v) { return v.set("a"); }},
      {"blob", {Utils::svtBlob}, [&](StaticVariant& v) { return v.setBlob(blob.data(), blob.size()); }},
      {"enum variant", {Utils::svtEnum}, [&](StaticVariant& v) { return v.set(otherEnum); }},
  };
  for (const auto& setter : setters) {
    for (auto& variant : oneOfEach()) {
      const auto type = variant->type();
      const bool accepted = std::find(setter.accepts.begin(), setter.accepts.end(), type) != setter.accepts.end();
      const std::string before = snapshot(*variant);
      EXPECT_EQ(setter.apply(*variant), accepted) << setter.name << " on type " << type;
      EXPECT_EQ(variant->type(), type) << "type must never change";
      if (!accepted) {
        EXPECT_EQ(snapshot(*variant), before) << setter.name << " on type " << type;
      } else {
        EXPECT_NE(snapshot(*variant), before) << setter.name << " on type " << type;
      }
    }
  }
}

TEST(StaticVariantTest, GettersGiveTheirValueOrTheFallback) {
  auto all = oneOfEach();
  const auto signallingFloat = std::uint32_t{0x7FA00000};
  const auto signallingDouble = std::uint64_t{0x7FF4000000000000};
  for (const auto& v : all) {
    const auto t = v->type();
    SCOPED_TRACE(testing::Message() << "type " << t);
    EXPECT_EQ(v->getBool(), t == Utils::svtBool);
    EXPECT_EQ(v->getInteger(), t == Utils::svtInteger ? 42 : -1);
    EXPECT_EQ(v->getInteger64(), t == Utils::svtInteger64 ? -5000000000LL : -1);
    if (t == Utils::svtFloat) {
      EXPECT_EQ(v->getFloat(), 1.5f);
    } else {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(v->getFloat()), signallingFloat);
    }
    if (t == Utils::svtDouble) {
      EXPECT_EQ(v->getDouble(), 2.25);
    } else {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(v->getDouble()), signallingDouble);
    }
    EXPECT_EQ(v->getString(), t == Utils::svtString ? "text" : "");  // never the value as text
    EXPECT_EQ(v->getEnumOrdinal(), t == Utils::svtEnum ? 1 : -1);
    EXPECT_EQ(v->enumCount(), t == Utils::svtEnum ? 2 : -1);
    EXPECT_EQ(v->enumName(1), t == Utils::svtEnum ? "b" : "");
    EXPECT_EQ(v->enumIndexOf("b"), t == Utils::svtEnum ? 1 : -1);
    EXPECT_EQ(v->getBlobSize(), t == Utils::svtBlob ? 3u : 0u);
    EXPECT_EQ(v->getBlobData() != nullptr, t == Utils::svtBlob);
  }
  EXPECT_TRUE(std::isnan(StaticVariant(1).getDouble()));
  EXPECT_EQ(StaticVariant("x").type(), Utils::svtString);  // a literal is text, not a bool
}

TEST(StaticVariantTest, EnumerationSelectsOnlyExistingEntries) {
  StaticVariant e(kNames.begin(), kNames.end(), 1);
  struct Row { const char* name; std::function<bool(StaticVariant&)> apply; bool ok; int selected; };
  const Row rows[] = {
      {"IndexPastEnd", [](StaticVariant& v) { return v.set(2); }, false, 1},
      {"NegativeIndex", [](StaticVariant& v) { return v.set(-1); }, false, 1},
      {"UnknownName", [](StaticVariant& v) { return v.set(std::string("c")); }, false, 1},
      {"NameIsCaseSensitive", [](StaticVariant& v) { return v.set(std::string("A")); }, false, 1},
      {"ByName", [](StaticVariant& v) { return v.set(std::string("a")); }, true, 0},
      {"ByIndex", [](StaticVariant& v) { return v.set(1); }, true, 1},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.apply(e), r.ok) << r.name;
    EXPECT_EQ(e.getEnumOrdinal(), r.selected) << r.name;
  }
  EXPECT_EQ(e.enumName(2), "");
  EXPECT_EQ(e.enumName(-1), "");
  EXPECT_EQ(e.enumIndexOf("z"), -1);

  // Built with an index outside the list: nothing selected.
  EXPECT_EQ(StaticVariant(kNames.begin(), kNames.end(), 5).getEnumOrdinal(), -1);
  const std::vector<std::string> none;
  const StaticVariant empty(none.begin(), none.end(), 0);
  EXPECT_EQ(empty.enumCount(), 0);
  EXPECT_EQ(empty.getEnumOrdinal(), -1);
}

TEST(StaticVariantTest, CopiesBetweenVariantsOfOneType) {
  StaticVariant target(kNames.begin(), kNames.end(), 0);
  const std::vector<std::string> otherNames{"a", "c"};
  EXPECT_FALSE(target.set(StaticVariant(otherNames.begin(), otherNames.end(), 1)));
  EXPECT_EQ(target.getEnumOrdinal(), 0);
  EXPECT_TRUE(target.set(StaticVariant(kNames.begin(), kNames.end(), 1)));
  EXPECT_EQ(target.getEnumOrdinal(), 1);
  EXPECT_FALSE(target.set(StaticVariant(1)));

  // A copy owns its own text, list and bytes.
  auto text = std::make_unique<StaticVariant>(std::string("kept"));
  auto list = std::make_unique<StaticVariant>(kNames.begin(), kNames.end(), 1);
  auto bytes = std::make_unique<StaticVariant>("\x00\x7F", 2UL);
  const StaticVariant textCopy(*text), listCopy(*list), bytesCopy(*bytes);
  text.reset();
  list.reset();
  bytes.reset();
  EXPECT_EQ(textCopy.getString(), "kept");
  EXPECT_EQ(listCopy.enumName(1), "b");
  EXPECT_EQ(listCopy.getEnumOrdinal(), 1);
  ASSERT_EQ(bytesCopy.getBlobSize(), 2u);
  EXPECT_EQ(std::memcmp(bytesCopy.getBlobData(), "\x00\x7F", 2), 0);

  StaticVariant f(1.0f);
  EXPECT_TRUE(f.set(StaticVariant(3.5f)));
  EXPECT_EQ(f.getFloat(), 3.5f);
  EXPECT_FALSE(f.set(StaticVariant(3.5)));  // a double is not a float
}

TEST(StaticVariantTest, BlobHoldsACopyOrNothing) {
  struct Row { const char* name; const char* data; unsigned long length; unsigned long size; };
  const Row rows[] = {
      {"NullData", nullptr, 5, 0},
      {"ZeroLength", "abc", 0, 0},
      {"ThreeBytes", "abc", 3, 3},
  };
  for (const auto& r : rows) {
    const StaticVariant blob(r.data, r.length);
    EXPECT_EQ(blob.getBlobSize(), r.size) << r.name;
    EXPECT_EQ(blob.getBlobData() == nullptr, r.size == 0) << r.name;
  }
  StaticVariant blob("abcd", 4UL);
  // Replacing the bytes with a part of themselves must read them before freeing.
  EXPECT_TRUE(blob.setBlob(blob.getBlobData() + 1, 2));
  ASSERT_EQ(blob.getBlobSize(), 2u);
  EXPECT_EQ(std::string(blob.getBlobData(), 2), "bc");
  EXPECT_TRUE(blob.setBlob(nullptr, 0));
  EXPECT_EQ(blob.getBlobData(), nullptr);
  EXPECT_FALSE(StaticVariant(std::string("s")).setBlob("x", 1));
}

}  // namespace StaticVariantTestFile
