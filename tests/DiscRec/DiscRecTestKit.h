#pragma once

#include "Foundation/LogDispatcher.h"
#include "Foundation/LogLevel.h"
#include "discrec/FakeDiscRec.h"

#include <memory>
#include <string>
#include <vector>

namespace DiscRecTestKit {

// Installs a fresh fake backend for the test's lifetime and opens the debug
// log level, so that the lines the code writes can be checked.
class FakeBackend {
public:
  FakeBackend() : FFake(std::make_shared<DiscRec::FakeDiscRec>()), FLevel(Log::globalLevel) {
    FPrevious = DiscRec::setPlatform(FFake);
    Log::globalLevel = Log::llDebug;
  }
  ~FakeBackend() {
    DiscRec::setPlatform(FPrevious);
    Log::globalLevel = FLevel;
  }
  DiscRec::FakeDiscRec& operator*() { return *FFake; }
  DiscRec::FakeDiscRec* operator->() { return FFake.get(); }

private:
  std::shared_ptr<DiscRec::FakeDiscRec> FFake;
  std::shared_ptr<DiscRec::Platform> FPrevious;
  int FLevel;
};

inline DiscRec::ValueRef identity(const std::string& id) {
  using DiscRec::Value;
  return DiscRec::makeDictionary({{DiscRec::Keys::registryPath, Value::string(id)},
                                  {DiscRec::Keys::vendorName, Value::string("VENDOR")},
                                  {DiscRec::Keys::productName, Value::string("DVD-RW X")},
                                  {DiscRec::Keys::firmwareRevision, Value::string("1.02")}});
}

inline DiscRec::ValueRef mediaStatus(bool blank, std::int64_t blocksFree, const char* type) {
  using DiscRec::Value;
  return DiscRec::makeDictionary(
      {{DiscRec::Keys::mediaState, Value::string(DiscRec::Keys::mediaStatePresent)},
       {DiscRec::Keys::mediaInfo, DiscRec::makeDictionary({{DiscRec::Keys::mediaIsBlank, Value::boolean(blank)},
                                                           {DiscRec::Keys::mediaBlocksFree, Value::integer(blocksFree)},
                                                           {DiscRec::Keys::mediaType, Value::string(type)}})}});
}

// Messages (instance text stripped) that contain `part`.
inline std::vector<std::string> messagesWith(const std::vector<std::string>& messages, const std::string& part) {
  std::vector<std::string> out;
  for (const auto& m : messages) {
    auto colon = m.find("]: ");
    std::string text = colon == std::string::npos ? m : m.substr(colon + 3);
    if (text.find(part) != std::string::npos) out.push_back(text);
  }
  return out;
}

}  // namespace DiscRecTestKit
