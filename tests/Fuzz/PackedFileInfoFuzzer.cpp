// A found item's packed information read back over the input as its block
// (what the spill file returns, which a disk may have damaged): the read
// stays inside the input, and a record that is read, packed again, reads
// back with the same presence and texts.

#include "VXApp/PackedFileInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> block(data, size);
  const FileInf::FileInformation info = VXApp::PackedFileInfo::unpackBlock(block);
  if (VXApp::PackedFileInfo::fileTypeOfBlock(block) != info.fileType()) std::abort();
  const FileInf::FileInformation again = VXApp::PackedFileInfo(info).unpack();
  if (again.fileType() != info.fileType()) std::abort();
  for (std::uint32_t e = 0; e < 48; ++e) {
    const auto element = static_cast<FileInf::EFileInfoElement>(e);
    if (again.hasElement(element) != info.hasElement(element)) std::abort();
    if (again.elementValueText(element) != info.elementValueText(element)) std::abort();
  }
  return 0;
}
