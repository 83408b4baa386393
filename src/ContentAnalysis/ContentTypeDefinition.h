#pragma once

#include "FileInfo/FileTypes.h"

#include <cstddef>
#include <cstdint>

namespace Log {
class ObjectLogger;
}

namespace ContentRecognition {

// How a signature match is confirmed.
enum EValidationMethod : std::uint32_t {
  vmSignatureOnly = 0,  // the match alone makes a candidate
  vmRecognizer = 1,     // the type's recognizer must answer doRecognize true
};

// How the extent of a found file is obtained.
enum ESizeCalculationMethod : std::uint32_t {
  scmRecognizer = 0,     // the recognizer's doAnalyze measures the file(s)
  scmUntilNextFile = 1,  // the file ends at the next recognized file, at most MaxAllowedSize
};

// Bits of ContentTypeDefinition::ScanFlags.
enum EContentTypeFlags : std::uint32_t {
  ctfDisableWithinFile = 0x2,  // no further match of the type inside a file of it
  ctfDefragmentable = 0x4,     // the reassembly manager tries its headers first while reassembly is on
};

inline constexpr std::size_t maxSignatures = 12;
inline constexpr std::size_t maxSignatureLength = 32;
inline constexpr std::size_t maxFileTypes = 32;
inline constexpr std::size_t maxOptions = 8;
inline constexpr std::size_t maxSearchPatterns = 8;
inline constexpr std::size_t maxSearchPatternLength = 16;

struct ContentTypeSignature {
  // Distance from the candidate position; 0 = a header prefix.
  std::uint32_t Offset;
  // Significant bytes, 1 to 32; 0 ends the list.
  std::uint8_t Length;
  std::uint8_t Bytes[maxSignatureLength];
};

// An empty entry has a null Key.
struct ContentTypeOption {
  const char* Key;
  const char* Value;
};

struct ContentSearchPattern {
  // 1 to 16; 0 ends the list.
  std::uint8_t Length;
  std::uint8_t Bytes[maxSearchPatternLength];
};

// The static, read-only description of one content type of the carving scan.
// Every definition lives in the content-type table (ContentTypeTable.h) and is
// never written while the program runs. The lists end at their first empty
// entry or at the end of their array; read them through the counting helpers
// below rather than by hand.
struct ContentTypeDefinition {
  char Name[48];  // NUL-terminated, zero-filled; not unique
  std::uint8_t Priority;  // lower values are tried first
  EValidationMethod ValidationMethod;
  ESizeCalculationMethod SizeCalculationMethod;
  ContentTypeSignature Signatures[maxSignatures];
  std::int32_t UseRecognizedName;
  std::uint32_t ScanFlags;  // EContentTypeFlags bits
  std::uint64_t MinAllowedSize;  // inclusive
  std::uint64_t MaxAllowedSize;  // inclusive; for scmUntilNextFile the farthest end
  FileInf::EFileType FileTypes[maxFileTypes];  // the first is the type of an unsized file
  ContentTypeOption Options[maxOptions];  // every entry with a Key counts
  ContentSearchPattern SearchPatterns[maxSearchPatterns];

  // Name, Priority, ValidationMethod, SizeCalculationMethod, ScanFlags,
  // MinAllowedSize, MaxAllowedSize; the lists are not logged.
  void log(Log::ObjectLogger& logger) const;
};

// Entries of Signatures before the first one with Length 0 (at most 12).
std::size_t signatureCount(const ContentTypeDefinition& definition);
// Entries of FileTypes before the first 0 (at most 32).
std::size_t fileTypeCount(const ContentTypeDefinition& definition);
// Entries of SearchPatterns before the first one with Length 0 (at most 8).
std::size_t searchPatternCount(const ContentTypeDefinition& definition);

}  // namespace ContentRecognition
