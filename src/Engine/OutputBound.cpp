#include "Engine/OutputBound.h"

#include "Foundation/SaturatingMath.h"

namespace VX {

std::uint64_t outputBound(std::uint64_t deviceBytes) {
  return Utils::satAdd(Utils::satMul(deviceBytes, outputBoundFactor), outputBoundExtra);
}

OutputBudget::OutputBudget(std::uint64_t deviceBytes) {
  FReport.deviceBytes = deviceBytes;
  FReport.bound = outputBound(deviceBytes);
}

bool OutputBudget::take(std::uint64_t size) {
  FReport.foundBytes = Utils::satAdd(FReport.foundBytes, size);
  if (size > FReport.bound - FReport.keptBytes) {
    ++FReport.skippedFiles;
    FReport.skippedBytes = Utils::satAdd(FReport.skippedBytes, size);
    return false;
  }
  FReport.keptBytes += size;
  return true;
}

void OutputBudget::giveBack(std::uint64_t size) {
  FReport.foundBytes = Utils::satSub(FReport.foundBytes, size);
  FReport.keptBytes = Utils::satSub(FReport.keptBytes, size);
}

}  // namespace VX
