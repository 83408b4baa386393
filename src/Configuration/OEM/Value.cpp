#include "Configuration/OEM/Value.h"

#include "Configuration/OEM/FileRecords.h"

#include <cstring>
#include <vector>

namespace OEM {

using namespace FileRecords;

Value::Value(Group* parent, const std::string& name, const std::string& type, const Utils::StaticVariant& value)
    : FParent(parent), FName(name), FType(type), FValue(std::make_unique<Utils::StaticVariant>(value)) {}

Value::Value(const Value& other)
    : FParent(other.FParent),
      FName(other.FName),
      FType(other.FType),
      FValue(std::make_unique<Utils::StaticVariant>(*other.FValue)) {}

namespace {

// The payload of one record by its type code; null when it is invalid.
std::unique_ptr<Utils::StaticVariant> readPayload(Utils::RandomAccessStream& stream, std::uint8_t type) {
  switch (type) {
    case Utils::svtBool: {
      std::uint8_t b = 0;
      if (!readU8(stream, b) || b > 1) return nullptr;
      return std::make_unique<Utils::StaticVariant>(b == 1);
    }
    case Utils::svtInteger: {
      std::uint32_t v = 0;
      if (!readU32(stream, v)) return nullptr;
      return std::make_unique<Utils::StaticVariant>(static_cast<int>(static_cast<std::int32_t>(v)));
    }
    case Utils::svtInteger64: {
      std::uint64_t v = 0;
      if (!readU64(stream, v)) return nullptr;
      return std::make_unique<Utils::StaticVariant>(static_cast<long long>(static_cast<std::int64_t>(v)));
    }
    case Utils::svtFloat: {
      std::uint32_t bits = 0;
      if (!readU32(stream, bits)) return nullptr;
      float v;
      std::memcpy(&v, &bits, sizeof v);
      return std::make_unique<Utils::StaticVariant>(v);
    }
    case Utils::svtDouble: {
      std::uint64_t bits = 0;
      if (!readU64(stream, bits)) return nullptr;
      double v;
      std::memcpy(&v, &bits, sizeof v);
      return std::make_unique<Utils::StaticVariant>(v);
    }
    case Utils::svtString: {
      std::string text;
      if (!readText(stream, text)) return nullptr;
      return std::make_unique<Utils::StaticVariant>(text);
    }
    case Utils::svtEnum: {
      std::uint16_t count = 0;
      // Each entry holds at least its length; the selected index follows.
      if (!readU16(stream, count) || !canHold(stream, std::uint64_t{count} + 1, 2)) return nullptr;
      std::vector<std::string> entries(count);
      for (auto& entry : entries)
        if (!readText(stream, entry)) return nullptr;
      std::uint16_t selected = 0;
      if (!readU16(stream, selected)) return nullptr;
      // An index beyond the entries selects none.
      return std::make_unique<Utils::StaticVariant>(entries.begin(), entries.end(), int{selected});
    }
    case Utils::svtBlob: {
      std::uint32_t length = 0;
      std::string bytes;
      if (!readU32(stream, length) || !readBytes(stream, length, bytes)) return nullptr;
      return std::make_unique<Utils::StaticVariant>(bytes.data(), static_cast<unsigned long>(bytes.size()));
    }
    default:
      return nullptr;
  }
}

}  // namespace

Value* Value::read(Utils::RandomAccessStream& stream) {
  std::uint8_t type = 0;
  std::string name;
  std::string typeText;
  if (!readTag(stream, "VB") || !readU8(stream, type) || !readNameField(stream, name, typeText)) return nullptr;
  if (type > Utils::svtBlob) return nullptr;
  std::unique_ptr<Utils::StaticVariant> payload = readPayload(stream, type);
  if (!payload) return nullptr;
  auto value = std::make_unique<Value>(nullptr, name, typeText, *payload);
  if (!readTag(stream, "VE")) return nullptr;
  return value.release();
}

bool Value::write(Utils::RandomAccessStream& stream) const {
  const Utils::StaticVariant& v = *FValue;
  if (v.type() < 0 || v.type() > Utils::svtBlob) return false;
  if (!writeTag(stream, "VB") || !writeU8(stream, static_cast<std::uint8_t>(v.type())) ||
      !writeNameField(stream, FName, FType))
    return false;
  bool written = false;
  switch (v.type()) {
    case Utils::svtBool:
      written = writeU8(stream, v.getBool() ? 1 : 0);
      break;
    case Utils::svtInteger:
      written = writeU32(stream, static_cast<std::uint32_t>(v.getInteger()));
      break;
    case Utils::svtInteger64:
      written = writeU64(stream, static_cast<std::uint64_t>(v.getInteger64()));
      break;
    case Utils::svtFloat: {
      const float f = v.getFloat();
      std::uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      written = writeU32(stream, bits);
      break;
    }
    case Utils::svtDouble: {
      const double d = v.getDouble();
      std::uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      written = writeU64(stream, bits);
      break;
    }
    case Utils::svtString:
      written = writeText(stream, v.getString());
      break;
    case Utils::svtEnum: {
      written = writeU16(stream, static_cast<std::uint16_t>(v.enumCount()));
      for (int i = 0; written && i < v.enumCount(); ++i) written = writeText(stream, v.enumName(i));
      written = written && writeU16(stream, static_cast<std::uint16_t>(v.getEnumOrdinal()));
      break;
    }
    case Utils::svtBlob:
      written = writeU32(stream, static_cast<std::uint32_t>(v.getBlobSize())) &&
                writeBytes(stream, v.getBlobData(), v.getBlobSize());
      break;
  }
  return written && writeTag(stream, "VE");
}

}  // namespace OEM
