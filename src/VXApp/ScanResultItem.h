#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Engine/EngineTypes.h"
#include "FileInfo/FileTypeEnum.h"
#include "Image/ImageParseResult.h"
#include "Image/Picture.h"
#include "Recovery/FoundFileOrigin.h"
#include "VXApp/ByteRunList.h"
#include "VXApp/PackedFileInfo.h"
#include "VXApp/ScanResultItemOwner.h"

namespace Files {
class File;
}

namespace FileInf {
class FileInformation;
}

namespace Image {
class ImageData;
}

namespace Log {
class ObjectLogger;
}

namespace Utils {
class RandomAccessStream;
}

namespace VXApp {

class FoundFileDevice;

class ScanThreadEventFileRecoverable;
class ScanThreadEventFileRecoveryCompleted;
class ScanThreadEventFileRecoveryCanceled;

// The state of an item's thumbnail or preview.
enum EItemImageState : std::uint8_t {
  iisIdle = 0,
  iisGenerating = 1,
  iisUnsupported = 2,
  iisFailed = 3,
  iisLoaded = 4,
};

enum EItemRecoveryState : std::uint8_t {
  irsRecovering = 0,  // the engine is still writing the work file
  irsRecovered = 1,
  irsCanceled = 2,
  // No data, no work file: a name listed only (an overwritten entry, or a
  // second name of one file's data). It stays unticked and is never saved.
  irsListed = 3,
};

// "Idle" ... "Loaded", "Recovering" ... "Listed"; any other value as its number.
std::ostream& operator<<(std::ostream& out, EItemImageState state);
std::ostream& operator<<(std::ostream& out, EItemRecoveryState state);

// One found file of the running scan, as the GUI shows it and the save step
// handles it. Made by its scan result from a recoverable event, into which it
// adds itself; deleting it takes it out of the result and, while it still
// holds its work file, deletes that file from the disk. Every change the GUI
// must see is told through the owner. GUI thread only; no lock.
class ScanResultItem {
 public:
  // The target file name never exceeds this many bytes: longer names are cut
  // at a character boundary ahead of their " (n)" suffix and extension.
  static constexpr std::size_t maxTargetNameBytes = 255;

  ScanResultItem(ScanResultItemOwner& owner, const ScanThreadEventFileRecoverable& event);
  ~ScanResultItem();
  ScanResultItem(const ScanResultItem&) = delete;
  ScanResultItem& operator=(const ScanResultItem&) = delete;

  const std::string& key() const { return FKey; }
  const std::string& workFileName() const {
    return FExtras && !FExtras->workFileName.empty() ? FExtras->workFileName : FKey;
  }
  const std::string& targetFileName() const { return FTargetIsSuggestion ? FFileNameSuggestion : FTargetFileName; }
  const std::string& fileNameSuggestion() const { return FFileNameSuggestion; }
  // The extension of the type its content was recognized as; "" for a file
  // known by its name only.
  const std::string& extension() const { return FContentRecovered ? typeExtension(fileType()) : emptyText(); }
  const std::string& fileSystem() const { return *FPlace->fileSystem; }
  // A file a file system names: its name there (a deleted FAT entry's first
  // letter is "?"), its folder path ("DCIM/100CANON/", "" in the root), its
  // volume's label ("" when none) and number (1-based; 0 when not named).
  // Empty and 0 for files found by their content only.
  bool isNamed() const { return FPlace->volumeIndex != 0; }
  const std::string& originalName() const { return isNamed() ? FFileNameSuggestion : emptyText(); }
  const std::string& originalPath() const { return *FPlace->originalPath; }
  const std::string& volumeLabel() const { return *FPlace->volumeLabel; }
  std::uint32_t volumeIndex() const { return FPlace->volumeIndex; }
  // Live, deleted, overwritten (its clusters hold other data now: starts
  // unticked), carved or rebuilt.
  VX::ERecoveredState recoveredState() const { return static_cast<VX::ERecoveredState>(FRecoveredState); }
  // Device byte offset and length of each run of the file's data, in file
  // order (a copy: the item keeps them compact).
  std::vector<std::pair<std::uint64_t, std::uint64_t>> byteRuns() const { return FByteRuns.toVector(); }
  std::uint64_t fileSize() const { return FFileSize; }
  // Cross-linked names: how the file's data stands to another named file's
  // ("the same data as", "overlaps"), and that file's folders and name
  // ("DCIM/IMG_0001.JPG"; "" with relNone).
  VX::ERelation relation() const { return static_cast<VX::ERelation>(FRelation); }
  const std::string& relatedName() const { return FExtras ? *FExtras->relatedName : emptyText(); }
  bool contentRecovered() const { return FContentRecovered; }
  // Its data holds sectors the device could not read (listed in the image's
  // bad-sector map, or failed in this scan): zeros there. Known once recovered.
  bool unreadableSectors() const { return FUnreadable; }
  // Encrypted by its file system: listed only, never saved.
  bool encrypted() const { return FEncrypted; }
  // Rebuilt by the reassembly's guess: no check confirmed its pieces' order.
  bool unconfirmed() const { return FUnconfirmed; }
  bool originalDeleted() const { return FOriginalDeleted; }
  // The file system's name, folders, volume and state.
  FoundFileOrigin origin() const;
  // Where the target name must be unique: "" for the files found by content
  // (saved by category), the volume and the folders as saved for a named file
  // (letter case aside, as on destinations that ignore it).
  const std::string& nameScope() const { return *FPlace->nameScope; }
  FileInf::EFileType fileType() const { return static_cast<FileInf::EFileType>(FFileType); }
  // What the type read-back found in the file's bytes, a cleared record
  // until then. Kept packed, in memory or in the owner's spill file: each
  // call unpacks a copy.
  FileInf::FileInformation fileInfo() const;
  // Its type alone.
  FileInf::EFileType fileInfoType() const;
  // The information is in the owner's spill file, not in memory.
  bool fileInfoSpilled() const { return FFileInfo.spilled(); }
  bool keep() const { return FKeep; }
  // The file is in a destination folder (workFileName names it there): a
  // later save leaves it alone and Burn offers it.
  bool saved() const { return FSaved; }
  void setSaved() { FSaved = true; }
  EItemImageState thumbnailState() const { return FThumbnailState; }
  EItemImageState previewState() const { return FPreviewState; }
  EItemRecoveryState recoveryState() const { return FRecoveryState; }
  const std::string& targetPath() const { return FExtras ? FExtras->targetPath : emptyText(); }
  void setTargetPath(const std::string& path);
  // True while the item owns its work file on the disk, closed once the
  // item is recovered; the file's name is the key.
  bool holdsWorkFile() const { return FHoldsWorkFile; }
  // The file is its runs on the scanned device (byteRuns), never copied:
  // its key ("runs:1") is no path, and until it is saved only openBytes
  // reads it.
  bool isRuns() const { return FDevice != nullptr && !FSaved; }
  // The device a runs item is read from; null for a copied item.
  const std::shared_ptr<FoundFileDevice>& device() const { return FDevice; }
  // firstBytesFingerprint of a runs item as the scan read it (0 unknown).
  std::uint64_t fingerprint() const { return FFingerprint; }
  // The found file's bytes, read-only, from wherever they are now: its runs
  // on the device, its work file, or its saved copy. Null for an item with
  // no bytes (listed only, canceled, still recovering) or a file that
  // cannot be opened. Any thread may read the stream; the call itself is
  // the GUI thread's.
  std::unique_ptr<Utils::RandomAccessStream> openBytes() const;
  // An opener of the same bytes that holds what it reads (the device and
  // runs, or the path), not the item: for another thread, such as the
  // picture loader's or the save's. Null where openBytes has nothing.
  std::function<std::unique_ptr<Utils::RandomAccessStream>()> bytesOpener() const;
  // The embedded thumbnail the scan kept (null when none, or once taken):
  // handed to the picture sources, so the item keeps no copy of it.
  // Taken when its thumbnail is first asked for, which the const roads of
  // the picture requests do.
  std::shared_ptr<const std::vector<std::uint8_t>> takeKeptThumbnail() const {
    return FExtras ? std::move(FExtras->keptThumbnail) : nullptr;
  }
  bool hasKeptThumbnail() const { return FExtras && FExtras->keptThumbnail != nullptr; }

  // The scan page's own fields; this layer only initialises them.
  void* guiCell() const { return FGUICell; }
  void setGuiCell(void* cell) { FGUICell = cell; }
  // A result code: kept in 32 bits.
  std::int64_t guiValue() const { return FGUIValue; }
  void setGuiValue(std::int64_t value) { FGUIValue = static_cast<std::int32_t>(value); }

  // False, the item left unticked, when asked to keep a name listed only:
  // it has no data to save.
  [[nodiscard]] bool setKeep(bool keep);
  bool isTargetFileNameAvailable(const std::string& name) const;
  // False, nothing changed, for a name another item holds and for a name that
  // is not one safe file name (see isSafeTargetName); "" is accepted.
  [[nodiscard]] bool setTargetFileName(const std::string& name);
  // A name that stays one path component wherever it is saved: valid as a file
  // name, no backslash, no control character, at most maxTargetNameBytes.
  static bool isSafeTargetName(const std::string& name);

  // Only while Recovering; a later event for the same file is left to its
  // owner (which deletes its work file with it).
  void handleRecoveryCompletedEvent(ScanThreadEventFileRecoveryCompleted& event);
  void handleRecoveryCanceledEvent(const ScanThreadEventFileRecoveryCanceled& event);

  // The save step: close the work file but leave it on the disk; the item
  // holds none afterwards.
  void closeWorkFile();
  // After saving: a still-held work file is deleted, then the item's pictures
  // are decoded from the new path. The key stays.
  void setWorkFileName(const std::string& path);

  // The picture to show for the current state, or the owner's placeholder.
  const Image::Picture& thumbnailBitmap();
  const Image::Picture& previewBitmap();

  // Pictures are asked for only once the work file is complete: a request
  // while Recovering is not made and leaves the state Idle.
  void requestThumbnail();
  void cancelThumbnail();
  void requestPreview();
  void cancelPreview();

  // From the owner, when a cache reports on the item's key. The picture is
  // the cache's and is copied.
  void thumbnailDataReady(Image::EImageParseResult result, const Image::ImageData* data);
  void previewDataReady(Image::EImageParseResult result, const Image::ImageData* data);
  void thumbnailExpired();
  void previewExpired();

  // Tell the owner's listener when the value changes.
  void setThumbnailState(EItemImageState state);
  void setPreviewState(EItemImageState state);
  void setRecoveryState(EItemRecoveryState state);

  void log(Log::ObjectLogger& logger) const;

 private:
  static const std::string& emptyText();
  // One text per file type, made once.
  static const std::string& typeExtension(FileInf::EFileType type);
  // A file found by its content only: no file system, no folders.
  static const ScanResultItemOwner::Place& noPlace();
  // Chosen once, at construction.
  std::string chooseTargetFileName() const;
  // A target name that is the suggestion (most named files' own names) is
  // not kept twice: a million names of over 15 bytes took 32 bytes of heap
  // each for the copy.
  void assignTargetFileName(std::string name);
  // The data-type category of the item's file type, for the placeholders.
  std::uint32_t category() const;
  void dataReady(Image::EImageParseResult result, const Image::ImageData* data, Image::Picture& picture,
                 void (ScanResultItem::*setState)(EItemImageState));
  void deleteWorkFile();

  // Laid out for a million items (at most 400 resident bytes each, with
  // their share of the result's indexes and their packed information):
  // texts many items share point into the owner's shared texts or the
  // types' table (the extension comes from the type), a named
  // file's place is one shared record, states and types are single bytes,
  // what few items have (saved paths, a related name, a kept thumbnail,
  // decoded pictures) hangs off one pointer each, and one byte run is kept
  // in place.
  void* FGUICell = nullptr;
  std::string FKey;
  std::string FFileNameSuggestion;
  std::string FTargetFileName;
  const ScanResultItemOwner::Place* FPlace = &noPlace();
  // Where a save put the file and the path it aimed at (the work file name
  // is empty while it is the key), the file a cross-linked name shares its
  // data with, and the scan's copy of the picture's embedded thumbnail until
  // the item's picture sources are made (takeKeptThumbnail; then the caches
  // hold it).
  struct Extras {
    std::string workFileName;
    std::string targetPath;
    const std::string* relatedName = &emptyText();
    std::shared_ptr<const std::vector<std::uint8_t>> keptThumbnail;
  };
  std::unique_ptr<Extras> FExtras;
  Extras& extras();
  ByteRunList FByteRuns;
  std::uint64_t FFileSize = 0;
  std::uint64_t FFingerprint = 0;
  PackedFileInfo FFileInfo;
  // The decoded thumbnail and preview, only while one is loaded: most items
  // of a large scan are never shown.
  struct Pictures {
    Image::Picture preview;
    Image::Picture thumbnail;
  };
  std::unique_ptr<Pictures> FPictures;
  Pictures& pictures();
  std::shared_ptr<FoundFileDevice> FDevice;
  ScanResultItemOwner& FOwner;
  std::int32_t FGUIValue = -1;
  std::uint16_t FFileType = FileInf::ftUnknown;
  std::uint8_t FRelation = VX::relNone;
  std::uint8_t FRecoveredState = VX::rsCarved;
  EItemImageState FThumbnailState = iisIdle;
  EItemImageState FPreviewState = iisIdle;
  EItemRecoveryState FRecoveryState = irsRecovering;
  bool FContentRecovered : 1 = false;
  bool FOriginalDeleted : 1 = false;
  bool FKeep : 1 = true;
  bool FSaved : 1 = false;
  bool FHoldsWorkFile : 1 = false;
  bool FUnreadable : 1 = false;
  bool FEncrypted : 1 = false;
  bool FUnconfirmed : 1 = false;
  bool FTargetIsSuggestion : 1 = false;
};

}  // namespace VXApp
