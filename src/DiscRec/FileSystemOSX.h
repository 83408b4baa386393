#pragma once

// The content of one disc while it is prepared: a tree of folders and files
// mirrored at once by the recording service's virtual objects, whose file
// bytes are read from the local disk only while the disc is written.

#include "DiscRec/DiscRec.h"
#include "DiscRec/FileStreamOSX.h"
#include "discrec/DiscRecPlatform.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace Log {
class ObjectLogger;
}

namespace DiscRec {

class FileSystemImpl;
class ImageImpl;

// Sectors are 2048 bytes; a 64-bit size keeps files of 4 GiB and more right.
inline std::uint64_t sectorsFor(std::uint64_t bytes) { return bytes / 2048 + (bytes % 2048 != 0 ? 1 : 0); }

class FSNode {
public:
  FSNode();  // the root
  FSNode(FSNode* parent, const std::string& name);
  FSNode(FSNode* parent, const std::string& name, const std::string& sourcePath);
  ~FSNode();
  FSNode(const FSNode&) = delete;
  FSNode& operator=(const FSNode&) = delete;

  FSNode* addFile(const std::string& name, const std::string& sourcePath);
  FSNode* addFolder(const std::string& name);
  FSNode* findChild(const std::string& name) const;
  std::uint64_t fileSize() const;
  bool isDirectory() const { return FIsDirectory; }
  const FolderRef& getFolderRef() const { return FFolder; }
  const std::string& name() const { return FName; }
  const std::deque<FSNode*>& children() const { return FChildren; }

private:
  FSNode* adopt(std::unique_ptr<FSNode> child);

  std::string FName;
  std::string FPlatformName;
  bool FIsDirectory = false;
  FolderRef FFolder;
  FileRef FFile;
  std::unique_ptr<FileStream> FStream;
  FSNode* FParent = nullptr;
  std::map<std::string, FSNode*> FByName;
  std::deque<FSNode*> FChildren;  // owned, in creation order
};

class ImageImpl {
public:
  explicit ImageImpl(const FolderRef& root);
  ~ImageImpl();
  const TrackRef& getTrack() const { return FTrack; }
  std::uint32_t length() const { return FLength; }

private:
  TrackRef FTrack;
  FolderRef FRoot;
  std::uint32_t FLength = 0;
};

class Image {
public:
  explicit Image(ImageImpl* impl) : FImpl(impl) {}
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ImageImpl* impl() const { return FImpl.get(); }
  std::uint32_t length() const { return FImpl->length(); }

private:
  std::unique_ptr<ImageImpl> FImpl;
};

class FileSystem {
public:
  FileSystem();
  ~FileSystem();
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  ErrorCodes::EResult setDevice(Device& device);
  ErrorCodes::EResult addFile(const std::string& sourcePath, const std::string& discPath);
  ErrorCodes::EResult createImage(Image*& out);
  std::uint32_t freeSectors() const;
  FileSystemImpl* impl() const { return FImpl.get(); }

private:
  std::unique_ptr<FileSystemImpl> FImpl;
};

class FileSystemImpl {
public:
  explicit FileSystemImpl(FileSystem* owner);
  ~FileSystemImpl();
  FileSystemImpl(const FileSystemImpl&) = delete;
  FileSystemImpl& operator=(const FileSystemImpl&) = delete;

  ErrorCodes::EResult setDevice(Device& device);
  ErrorCodes::EResult addFile(const std::string& sourcePath, const std::string& discPath);
  ErrorCodes::EResult createImage(Image*& out);
  std::uint32_t freeSectors() const;
  std::uint32_t usedSectors() const;
  const FSNode& root() const { return *FRoot; }
  void log(Log::ObjectLogger& logger) const;

private:
  FileSystem* FOwner;
  std::uint32_t FEntryCount = 0;
  std::unique_ptr<FSNode> FRoot;
  std::uint32_t FUsedSectorCount = 0;
  std::uint32_t FDeviceSectorCount = 0;
};

}  // namespace DiscRec
