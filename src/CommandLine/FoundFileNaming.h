#pragma once

#include "CommandLine/OutputFileWriter.h"
#include "Engine/EngineTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace VX {
class RecoveredFileInfo;
}

namespace CommandLine {

// Where a found file goes below the output folder: its folders and name.
// Called on the engine's scan thread, one file at a time.
class FoundFileNaming {
 public:
  virtual ~FoundFileNaming() = default;
  virtual void place(const VX::RecoveredFileInfo& info, OutputFileWriter::Target& target) = 0;
};

// The development driver's names: a named file under its file system's
// folders and name as they are (the writer enters no "." or ".." and follows
// no link), "name (2)" on a clash; a file found by its content as fNNNNNN.ext,
// numbered on after `lastNumber`, never replacing a file.
class NumberedNaming : public FoundFileNaming {
 public:
  explicit NumberedNaming(std::uint64_t lastNumber) : FLast(lastNumber) {}
  void place(const VX::RecoveredFileInfo& info, OutputFileWriter::Target& target) override;

 private:
  std::uint64_t FLast;
  OutputFileWriter::NameNumbers FNameNumbers;
};

// The wizard's names: a named file in its volume's folder (the label, or the
// unnamed text "Volume N"), below its own folders, every component made one
// the destination takes; a file found by its content in its category's folder
// as File001.ext (numbered per extension). "name (2)" on a clash.
class SavedNaming : public FoundFileNaming {
 public:
  // The folder of a category ("Pictures"), and a volume without a label's
  // folder name, given its index.
  using CategoryFolder = std::function<std::string(VX::EFileCategory category)>;
  using UnnamedVolume = std::function<std::string(std::uint32_t index)>;
  SavedNaming(CategoryFolder categoryFolder, UnnamedVolume unnamedVolume);
  ~SavedNaming() override;
  void place(const VX::RecoveredFileInfo& info, OutputFileWriter::Target& target) override;

 private:
  struct Volumes;
  CategoryFolder FCategoryFolder;
  std::unique_ptr<Volumes> FVolumes;
  std::map<std::string, unsigned> FNextNumber;  // by extension
  OutputFileWriter::NameNumbers FNameNumbers;
};

}  // namespace CommandLine
