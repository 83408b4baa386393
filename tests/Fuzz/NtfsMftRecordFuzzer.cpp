// One NTFS MFT record: the input's first 1024 bytes (or 4096 when it is that
// long) as a record, its fixups undone, its header read, its attributes
// walked; every runlist decoded and every $STANDARD_INFORMATION, $FILE_NAME
// and $ATTRIBUTE_LIST value parsed. Runs must stay inside the volume.

#include "FileSystems/Ntfs/NtfsAttributes.h"
#include "FileSystems/Ntfs/NtfsMftRecord.h"
#include "FileSystems/Ntfs/NtfsRunList.h"
#include "Fuzz/FuzzKit.h"

#include <vector>

using namespace FileSystems;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzKit::silenceLog();
  const std::size_t recordSize = size >= 4096 ? 4096 : 1024;
  std::vector<std::uint8_t> record(recordSize, 0);
  std::copy(data, data + std::min(size, recordSize), record.begin());
  if (applyNtfsFixups(record) != ErrorCodes::resOK) return 0;
  NtfsRecordHeader header;
  if (readNtfsRecordHeader(record, header) != ErrorCodes::resOK) return 0;
  constexpr std::uint64_t kClusters = 1u << 20;
  (void)walkNtfsAttributes(record, header, [&](const NtfsAttribute& a) {
    if (a.NonResident) {
      std::vector<NtfsRun> runs;
      (void)decodeNtfsRunList(a.Runs, a.FirstVcn, kClusters, runs);
      for (const NtfsRun& run : runs)
        if (run.Length == 0 || (!run.Sparse && (run.Lcn >= kClusters || run.Length > kClusters - run.Lcn)))
          __builtin_trap();
      return;
    }
    if (a.Type == ntfsStandardInformation) (void)parseNtfsStandardInformation(a.Value);
    if (a.Type == ntfsFileName) (void)parseNtfsFileName(a.Value);
    if (a.Type == ntfsAttributeList) (void)parseNtfsAttributeList(a.Value);
  });
  return 0;
}
