#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Log {
class ObjectLogger;
}
namespace Utils {
class DataView;
}

namespace ContentRecognition {

class ContentRecognizer;
class ContentTypeImpl;
struct ContentTypeDefinition;

// The content types the program knows: each registration pairs a definition
// with its recognizer class's factory and class name. A registration's
// position is the content type's index throughout the content analysis.
//
// The program's register (defaultContentTypeRegister in
// ContentRecognizers/ContentTypeRegistrations.h) is filled once from the fixed
// list there and only read afterwards; this library knows no recognizer class.
// Other registers can be built with add, e.g. a small one of controllable
// recognizers in tests.
class ContentTypeRegister {
 public:
  // Makes a new recognizer over the view; the caller owns it.
  using CreateFunction = ContentRecognizer* (*)(Utils::DataView* view);
  // A recognizer class's promise about runs of one byte value (erased flash
  // is all FF): true when it refuses every candidate whose first
  // maxSignatureLength bytes all hold `value`, from those bytes alone: it
  // reads nothing past them and looks at nothing else (not the view's size,
  // not the position) before it refuses, and finds no file there. The scan
  // then passes over such runs without asking it at each position.
  using ConstantRunRefusal = bool (*)(std::uint8_t value);

  struct CTRegistration {
    const ContentTypeDefinition* Definition;  // static, never freed
    CreateFunction Create;
    std::string ClassName;  // without namespace: "ContentRecognizerBitmap"
    ConstantRunRefusal RefusesConstantRun = nullptr;  // null: no promise
  };

  // An empty register.
  ContentTypeRegister() = default;
  ContentTypeRegister(const ContentTypeRegister&) = delete;
  ContentTypeRegister& operator=(const ContentTypeRegister&) = delete;

  // Appends a registration; checks nothing.
  void add(const ContentTypeDefinition* definition, CreateFunction create, const char* className,
           ConstantRunRefusal refusesConstantRun = nullptr);

  std::size_t count() const { return FRegistrations.size(); }
  // Throw std::out_of_range for an index not below count.
  const ContentTypeDefinition* contentTypeDefinition(std::uint32_t index) const;
  const CTRegistration& registration(std::uint32_t index) const { return FRegistrations.at(index); }

  // A new recognizer of registration `index` over the view, with the content
  // type's current options applied (none when type is null). Empty when the
  // factory made nothing. Throws std::out_of_range for a bad index.
  std::shared_ptr<ContentRecognizer> createRecognizer(ContentTypeImpl* type, std::uint32_t index,
                                                      Utils::DataView* view) const;

  // The listing of every file type with its content type: one text
  // "FileType;ext;Category;Description;Class;Name;Min;Max" per file type,
  // keyed by the file type's name (the first registration naming it wins).
  // Logged at debug level, header first, in key order; built even when
  // nothing is logged.
  std::map<std::string, std::string> listAll() const;

  // No fields: a log line with the register as instance shows its type only.
  void log(Log::ObjectLogger& logger) const;

 private:
  std::vector<CTRegistration> FRegistrations;
};

}  // namespace ContentRecognition
