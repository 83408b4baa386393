#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/EngineTypes.h"

namespace Translation {
class VariableSet;
}

namespace VXApp {

// Where a found file came from, as the wizard tells the user: the file
// system's name and folders and whether the file was deleted, or that the
// content scan found it. Plain data; the texts' keys are in the language
// file under "FoundFile.".
struct FoundFileOrigin {
  VX::ERecoveredState state = VX::rsCarved;
  // As the file system names it; "" for files found by content.
  std::string name;
  // Its folders, each followed by "/"; "" in a root folder.
  std::string path;
  std::string volumeLabel;
  // 1-based; 0 for files found by content.
  std::uint32_t volumeIndex = 0;
};

// A file system names the file: live, deleted or overwritten.
bool isNamedState(VX::ERecoveredState state);
// "Live", "Deleted", "Overwritten", "Carved" or "Rebuilt"; an unknown value
// reads as "Carved".
const char* recoveredStateName(VX::ERecoveredState state);

// Text from the scanned device as a label shows it: every control character
// becomes "_", so that a hostile name cannot break a row into lines.
std::string displayText(const std::string& text);

// The volume as the user knows it: its label, or `unnamed` ("Volume 2") when
// it has none (see isBlankVolumeLabel).
std::string volumeDisplayName(const std::string& label, const std::string& unnamed);

// The volume, then the folders as the file system has them:
// "CANON/DCIM/100CANON"; the volume alone for a file in its root folder.
std::string displayFolder(const FoundFileOrigin& origin, const std::string& volumeName);

// "State" (recoveredStateName), "Name", "Folder" (displayFolder) and "Volume".
void addOriginVariables(const FoundFileOrigin& origin, const std::string& volumeName,
                        Translation::VariableSet& variables);

// The strip's mark of a deleted or overwritten file ("FoundFile.Badge.Deleted");
// "" for live files and files found by content, which carry none.
std::string badgeKey(VX::ERecoveredState state);
// The information panel's rows of a named file, each a key with ".Label" and
// ".Value" texts; none for files found by content.
std::vector<std::string> originRowKeys(VX::ERecoveredState state);
// The information panel's row of a file whose data holds unreadable sectors.
inline constexpr const char* unreadableRowKey = "FoundFile.Info.Unreadable";
// The row of a file rebuilt by the reassembly's guess: not verified.
inline constexpr const char* unconfirmedRowKey = "FoundFile.Info.Unconfirmed";
// An encrypted file's row: why it is listed and not saved.
inline constexpr const char* encryptedRowKey = "FoundFile.Info.Encrypted";
// The information panel's row of a cross-linked name ("FoundFile.Info." +
// relationName, whose value names the other file, "Related"); "" with relNone.
std::string relationRowKey(VX::ERelation relation);
// "SameData", "Overlaps"; "" for relNone and unknown values.
const char* relationName(VX::ERelation relation);
// The Save page list's cell that says where the file came from.
std::string originCellKey(VX::ERecoveredState state);

}  // namespace VXApp
