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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace FuzzKit {

// Parsers log every damaged structure; at millions of inputs that is all the
// fuzzer would do.
inline void silenceLog() { Log::globalLevel = 5; }

inline std::span<const std::uint8_t> bytes(const std::uint8_t* data, std::size_t size) { return {data, size}; }

// A movie track's decoder configuration behind its 2-byte big-endian length
// (cut to what is there), then one sample: the input of the frame checks.
struct ConfiguredSample {
  std::vector<std::uint8_t> Configuration;
  std::vector<std::uint8_t> Sample;
};

inline ConfiguredSample configuredSample(const std::uint8_t* data, std::size_t size) {
  const std::size_t length = std::min<std::size_t>(std::size_t{data[0]} << 8 | data[1], size - 2);
  return {{data + 2, data + 2 + length}, {data + 2 + length, data + size}};
}

// One handler's analyze over the input, as identification runs it.
inline void analyzeWith(FileInf::FileTypeHandlerCreate create, std::span<const std::uint8_t> input,
                        std::uint32_t blockSize) {
  Utils::MemoryDataView view(input, blockSize);
  FileInf::FileInformation info;
  info.clear();
  std::unique_ptr<FileInf::FileTypeHandler> handler(create(view, input.size(), info));
  try {
    (void)handler->analyze();  // accepted or not: only a crash or a bad read counts
  } catch (const Utils::DataAccessError&) {
  }
}

// A fresh parser of each type over the view for each of the flags (the
// handlers' full parse and the recognizers' size-only ones).
template <typename Parser>
void parseWithEach(Utils::DataView& view, std::initializer_list<std::uint32_t> flags) {
  for (const std::uint32_t f : flags) {
    Parser parser(view, 0, ~std::uint64_t{0});
    (void)parser.parse(f);  // any result, as long as nothing crashes
  }
}

template <typename... Parsers>
void parseWith(Utils::DataView& view, std::initializer_list<std::uint32_t> flags) {
  (parseWithEach<Parsers>(view, flags), ...);
}

// Each handler's analyze over the input.
inline void analyzeWith(std::initializer_list<FileInf::FileTypeHandlerCreate> creates,
                        std::span<const std::uint8_t> input, std::uint32_t blockSize) {
  for (const FileInf::FileTypeHandlerCreate create : creates) analyzeWith(create, input, blockSize);
}

}  // namespace FuzzKit
