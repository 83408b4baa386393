#pragma once

#include <cstdint>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace Utils {
class DataView;
class ExtentSet;
}  // namespace Utils

namespace ContentRecognition {

class FileLayout;
class FileLayoutSection;

// Places the movable gaps of a layout by byte entropy: the entropy of the
// file's own blocks just before a gap sets an acceptable range, and the run
// of blocks in the gap's window that falls outside it, when exactly as long
// as the gap, is taken as the gap. Only reads its view (not owned); keeps no
// state between calls; runs on the scan thread.
class EntropyResolver {
 public:
  // Minimum, maximum, mean and spread of a list of entropies, and the range
  // of values counted as the file's own.
  struct EntropyValueStat {
    double Min = 0;
    double Max = 0;
    double Mean = 0;
    double MaxDeviation = 0;
    double MinAcceptable = 0;
    double MaxAcceptable = 0;

    // All stay 0 for an empty list.
    static EntropyValueStat of(const std::vector<double>& values);
    bool accepts(double value) const { return MinAcceptable <= value && value <= MaxAcceptable; }
    void log(Log::ObjectLogger& logger) const;
  };

  // Results of resolve and resolveSection.
  static constexpr std::uint8_t kResolved = 0;  // every gap of the output is fixed
  static constexpr std::uint8_t kImproved = 1;  // some gaps carried over unchanged
  static constexpr std::uint8_t kError = 2;     // the output must not be used

  explicit EntropyResolver(Utils::DataView& view) : FView(view) {}

  void setVerboseDebug(bool verbose) { FVerboseDebug = verbose; }
  bool verboseDebug() const { return FVerboseDebug; }

  std::uint64_t prefixBlockCount() const { return 8; }
  std::uint64_t minPrefixBlockCount() const { return 3; }
  // A gap whose window, or prefix of at least prefixBlockCount blocks, would
  // be longer than this many bytes is not read (the scan thread would stall
  // on it): it is carried over unchanged. So one gap reads at most twice this.
  std::uint64_t maxWindowBytes() const { return 0x1000000; }

  // Appends one section to output (expected empty) per input section; the
  // input is never changed. On 2 the output is incomplete.
  std::uint8_t resolve(const FileLayout& input, FileLayout& output);
  // Replaces output with input's span and its gaps, placed where the entropy
  // shows them.
  std::uint8_t resolveSection(const FileLayoutSection& input, FileLayoutSection& output);
  // Reads the extents, ascending, into buffer, whose size must equal their sum.
  [[nodiscard]] bool fillBuffer(std::vector<std::uint8_t>& buffer, const Utils::ExtentSet& extents);

  void log(Log::ObjectLogger& logger) const;

 private:
  Utils::DataView& FView;
  bool FVerboseDebug = false;
};

}  // namespace ContentRecognition
