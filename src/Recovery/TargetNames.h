#pragma once

#include <cstddef>
#include <string>

namespace VXApp {

// Names for the destination: found files are saved onto whatever the user
// has, often a USB stick (FAT, exFAT) or an NTFS drive mounted with Windows
// name rules. Names from a scanned device (a deleted FAT entry's lost first
// letter shows as "?") must become names all of these take, or the save of
// that file fails. Pure functions, any thread.

// The longest name, in bytes, that every destination takes (255 UTF-16 units
// on FAT, exFAT and NTFS, 255 bytes on Linux file systems).
inline constexpr std::size_t maxDestinationNameBytes = 255;

// A file name FAT, exFAT and NTFS accept, the name itself when it is one:
// - `? * : " < > | \ /`, control characters and bytes that are no part of
//   well-formed UTF-8 become "_";
// - trailing dots and spaces, which Windows drops, become "_";
// - a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or
//   without an extension, any case) gets "_" in front;
// - a name longer than 255 bytes is shortened, keeping its extension, and
//   never inside a UTF-8 sequence;
// - an empty name, "." and ".." become "_", "__" and so on, never a link to
//   a folder.
std::string destinationFileName(const std::string& name);

// The same for a folder name: shortened from its end, no extension kept.
std::string destinationFolderName(const std::string& name);

// "base (number).ext" within the name limit: a free name for a file whose
// destination name is taken. The number is never cut; the base gives way.
std::string numberedFileName(const std::string& name, unsigned number);

// True when creating an entry failed for its name (EINVAL, ENAMETOOLONG,
// EILSEQ): another name may well succeed.
bool isNameRefusal(int error);

}  // namespace VXApp
