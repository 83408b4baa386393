// The mend a run gives the reports that killed runs left beside its own,
// over the input as such a file (it may be anything a user or a crash put at
// a report's name). A file the mend does not close stays byte for byte as it
// was; one it closes keeps what it held up to a point of the input, then
// ends with the run record and the closing tag.

#include "CommandLine/ReportFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The report lives in a folder of its own, taken away when the run ends so
// that every run of the suite does not leave one behind in /tmp.
class ReportFolder {
 public:
  ReportFolder() {
    char folder[] = "/tmp/vx5-report-fuzz.XXXXXX";
    if (::mkdtemp(folder) == nullptr) std::abort();
    FFolder = folder;
    FPath = FFolder + "/vx5-report.xml";
  }
  ~ReportFolder() {
    ::unlink(FPath.c_str());
    ::rmdir(FFolder.c_str());
  }
  ReportFolder(const ReportFolder&) = delete;
  ReportFolder& operator=(const ReportFolder&) = delete;

  const std::string& path() const { return FPath; }

 private:
  std::string FFolder;
  std::string FPath;
};

const std::string& reportPath() {
  static const ReportFolder folder;
  return folder.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string& path = reportPath();
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << input;
  }
  const CommandLine::EMendResult result = CommandLine::mendReport(path, "2026-01-01T00:00:00Z");
  std::ifstream in(path, std::ios::binary);
  const std::string after(std::istreambuf_iterator<char>(in), {});
  if (result != CommandLine::EMendResult::mended) {
    if (after != input) std::abort();
    return 0;
  }
  static const std::string closing = "</dfxml>\n";
  if (after.size() < closing.size() || after.compare(after.size() - closing.size(), closing.size(), closing) != 0)
    std::abort();
  std::string kept = after.substr(0, after.rfind("  <vx5:run>\n"));
  if (input.compare(0, kept.size(), kept) != 0) {
    static const std::string volumeEnd = "  </volume>\n";
    if (kept.size() < volumeEnd.size()) std::abort();
    kept.resize(kept.size() - volumeEnd.size());
    if (input.compare(0, kept.size(), kept) != 0) std::abort();
  }
  return 0;
}
