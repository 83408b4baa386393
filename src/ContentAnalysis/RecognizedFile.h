#pragma once

#include "BlockIO/ExtentList.h"
#include "FileInfo/FileTypes.h"

#include <cstddef>
#include <string_view>

namespace ContentRecognition {

class ContentType;

// A found file as the scan's caller receives it: its bytes as ranges of the
// analyzed view, in file order. Files rebuilt by reassembly carry no content
// type (null), only a file type.
struct RecognizedFile {
  static constexpr std::size_t nameCapacity = 40;

  ContentType* contentType = nullptr;  // the analyzer's type that found it; not owned
  FileInf::EFileType fileType = FileInf::ftUnknown;
  Utils::ExtentList extents;  // absolute byte ranges of the analyzed view
  char name[nameCapacity] = {};  // NUL-terminated suggested name, empty in practice
  // Rebuilt from pieces whose order no check confirmed (a movie whose gap
  // inside a frame may be two, a layout left open): delivered as a guess.
  bool unconfirmed = false;

  // Keeps at most 39 characters, always NUL-terminated.
  void setName(std::string_view text);
};

}  // namespace ContentRecognition
