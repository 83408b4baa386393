// The OEM configuration file reader over the input. A file that loads must
// write back and load again to the same bytes: the reader and the writer
// agree on every tree the reader can build.

#include "BlockIO/PointerRandomAccessStream.h"
#include "Configuration/OEM/Configuration.h"
#include "Foundation/LogDispatcher.h"
#include "TestKit/ByteStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Log::globalLevel = 5;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Utils::PointerRandomAccessStream stream(data, size);
  OEM::Configuration config;
  if (!config.load(stream)) return 0;
  TestKit::ByteStream written;
  if (!config.save(written)) __builtin_trap();
  TestKit::ByteStream readBack(written.bytes());
  OEM::Configuration copy;
  if (!copy.load(readBack)) __builtin_trap();
  TestKit::ByteStream again;
  if (!copy.save(again) || again.bytes() != written.bytes()) __builtin_trap();
  return 0;
}
