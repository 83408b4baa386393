#pragma once

// Shared by the fuzz targets: each target's LLVMFuzzerTestOneInput hands the
// input to a parser family over an in-memory view. A read past the data
// (Utils::DataAccessError) is an answer; any other exception, a crash, a
// sanitizer report or a hang is a fault the fuzzer reports.

#include "BlockIO/DataAccessError.h"
#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileInformation.h"
#include "FileInfo/FileTypeHandler.h"
#include "FileInfo/FileTypeSignature.h"
#include "Foundation/LogDispatcher.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace FuzzKit {

// Parsers log every damaged structure; at millions of inputs that is all the
// fuzzer would do.
inline void silenceLog() { Log::globalLevel = 5; }

inline std::span<const std::uint8_t> bytes(const std::uint8_t* data, std::size_t size) { return {data, size}; }

// One handler's analyze over the input, as identification runs it.
inline void analyzeWith(FileInf::FileTypeHandlerCreate create, std::span<const std::uint8_t> input,
                        std::uint32_t blockSize) {
  Utils::MemoryDataView view(input, blockSize);
  FileInf::FileInformation info;
  info.clear();
  std::unique_ptr<FileInf::FileTypeHandler> handler(create(view, input.size(), info));
  try {
    handler->analyze();
  } catch (const Utils::DataAccessError&) {
  }
}

}  // namespace FuzzKit
