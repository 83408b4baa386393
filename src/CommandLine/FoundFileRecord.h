#pragma once

#include "Engine/EngineTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace CommandLine {

// One file a scan found, as a report lists it.
struct FoundFileRecord {
  // Where it was written, relative to the output folder; "" when it was not
  // written (a name listed only, or a run without output).
  std::string FOutputPath;
  // Its folders and name as its file system names them ("DCIM/100CANON/IMG_0001.JPG");
  // "" for a file found by its content only.
  std::string FOriginalPath;
  std::string FVolumeLabel;
  std::uint32_t FVolumeIndex = 0;  // 1-based; 0 when not named
  // Of the file system that names it ("FAT32"), and where that begins on the
  // device in bytes; "" and 0 for a file found by its content only.
  std::string FFileSystem;
  std::uint64_t FVolumeOffset = 0;
  // The entry's times in microseconds since 1970 as its file system keeps
  // them (FAT: local time without a zone); 0 where it keeps none.
  std::uint64_t FModifiedUS = 0;
  std::uint64_t FCreatedUS = 0;
  std::uint64_t FAccessedUS = 0;
  VX::ERecoveredState FState = VX::rsCarved;
  // The engine's type name ("ExifJPEG"), "" when the content scan recognized none.
  std::string FTypeName;
  std::uint64_t FSize = 0;
  // Device byte offset and length of each run of its data, in file order.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> FByteRuns;
  // Of the bytes written; "" when not written.
  std::string FSha256;
  std::string FMd5;
  std::string FSha1;
  // Its data holds sectors that could not be read (listed in the image's
  // bad-sector map, or failed in this scan), or pieces that could not be
  // made (a compressed unit that did not decode): zeros there.
  bool FUnreadable = false;
  // Why a file meant to be written was left unsaved ("cannot write: No space
  // left on device"); "" when it was saved or never meant to be (an
  // overwritten entry, a run without output).
  std::string FUnsaved;
  // With FUnsaved: where it was meant to go, relative to the output folder.
  std::string FIntendedPath;
  // Cross-linked names: how its data stands to another named file's, and
  // that file's original path ("" with relNone).
  VX::ERelation FRelation = VX::relNone;
  std::string FRelatedPath;
  // The file system's number of its entry (NTFS: the MFT record number);
  // ~0 where it has none.
  std::uint64_t FEntryNumber = ~std::uint64_t{0};
  // Encrypted by its file system: listed, never written.
  bool FEncrypted = false;
  // Rebuilt by the reassembly's guess: no check confirmed the order of its
  // pieces (vx5:unconfirmed in the report).
  bool FUnconfirmed = false;
  // Written, and its bytes 4 to 7 are "ftyp": a recording that may have been
  // cut before its index, or a donor of a set-up for one.
  bool FFileTypeBox = false;
};

}  // namespace CommandLine
