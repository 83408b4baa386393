#include "FileSystems/LayoutTestKit.h"

#include "FileSystems/LayoutAnalyzer.h"
#include "Foundation/Log.h"
#include "TestKit/BorrowedDataView.h"
#include "TestKit/FatVolume.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace FileSystems::LayoutTestKit {

namespace {

// The analysis logs every candidate at debug level: thousands of lines per
// image that nobody reads unless a test fails.
class QuietLog {
 public:
  QuietLog() : FSaved(Log::globalLevel) { Log::globalLevel = Log::llWarning; }
  ~QuietLog() { Log::globalLevel = FSaved; }

 private:
  int FSaved;
};

}  // namespace

std::vector<FileSystemInfo> analyzeLayout(Utils::DataView& view, int level) {
  const QuietLog quiet;
  LayoutAnalyzer analyzer(&view);
  for (ELayoutAnalyzerOption option : {laoMBR, laoScheme2, laoFAT12BootSector, laoFAT16BootSector, laoFAT32BootSector,
                                       laoFAT12Table, laoFAT16Table, laoFAT32Table, laoFATDirectory})
    analyzer.setOption(option, 1);
  const std::uint64_t window = level == 0 ? 1 : level == 1 ? 4096 : 0;
  analyzer.setOption(laoMode, static_cast<std::uint64_t>(level));
  analyzer.setOption(laoInitialSectors, window);
  analyzer.setOption(laoSectorsAfterFileSystem, window);
  EXPECT_EQ(analyzer.prepare(), ErrorCodes::resOK);
  // Every step advances at least one sector: more steps than sectors is a hang.
  const std::uint64_t limit = analyzer.endProgress() + 16;
  for (std::uint64_t i = 0; i < limit && analyzer.state() == lasRunning; ++i) {
    const ErrorCodes::EResult result = analyzer.step();
    EXPECT_EQ(result, ErrorCodes::resOK);
    if (result != ErrorCodes::resOK) break;
  }
  EXPECT_EQ(analyzer.state(), lasFinished);
  EXPECT_LE(analyzer.currentProgress(), analyzer.endProgress());
  std::vector<FileSystemInfo> records;
  for (unsigned i = 0; i < analyzer.fileSystemCount(); ++i) records.push_back(analyzer.fileSystemInfo(i));
  return records;
}

std::vector<FileSystemInfo> analyzeLayout(const std::vector<std::uint8_t>& bytes, int level) {
  TestKit::BorrowedDataView view(bytes);
  return analyzeLayout(view, level);
}

std::vector<std::uint8_t> wholeFile(const std::string& path) {
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(path, error);
  EXPECT_FALSE(error) << "cannot read " << path;
  if (error) return {};
  return TestKit::readFileRange(path, 0, size);
}

}  // namespace FileSystems::LayoutTestKit
