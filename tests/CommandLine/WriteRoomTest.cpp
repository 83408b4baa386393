// What failed writes say about the room left: one failure never ends the
// run by itself; a lack of room leaves out the bigger files and tries the
// smaller ones; the run stops writing only once nothing more fits.

#include "CommandLine/WriteRoom.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace WriteRoomTestFile {

namespace {

struct Failure {
  int FError;
  std::uint64_t FSize;
  bool FAtCreate;
};
struct RoomCase {
  const char* FName;
  std::vector<Failure> FFailures;
  std::uint64_t FMayFit;     // a size that may still be tried
  std::uint64_t FLeftOut;    // a size left out untried (0: none is)
  bool FFull;
};
void PrintTo(const RoomCase& c, std::ostream* out) { *out << c.FName; }

class WriteRoomTest : public ::testing::TestWithParam<RoomCase> {};

TEST_P(WriteRoomTest, LeavesOutOnlyWhatCannotFit) {
  const RoomCase& c = GetParam();
  CommandLine::WriteRoom room;
  for (const Failure& failure : c.FFailures) room.noteFailure(failure.FError, failure.FSize, failure.FAtCreate);
  EXPECT_TRUE(room.mayFit(c.FMayFit));
  if (c.FLeftOut != 0) {
    EXPECT_FALSE(room.mayFit(c.FLeftOut));
  }
  EXPECT_EQ(!room.full().empty(), c.FFull) << room.full();
}

constexpr std::uint64_t MiB = 1 << 20;

INSTANTIATE_TEST_SUITE_P(Failures, WriteRoomTest, ::testing::Values(
  //       name                     failures (errno, size, at create)                may fit    left out  full
  RoomCase{"None",                  {},                                              UINT64_MAX - 1, 0,   false},
  // Too big for the file system (FAT's 4 GiB, a size limit): that file only.
  RoomCase{"FileTooLarge",          {{EFBIG, 5000 * MiB, false}},                    6000 * MiB, 0,       false},
  RoomCase{"ReadError",             {{EIO, 10 * MiB, false}, {EACCES, 1, true}},      20 * MiB,  0,        false},
  // A big video found no room: the photos after it are still tried.
  RoomCase{"NoRoomForABigFile",     {{ENOSPC, 100 * MiB, false}},                    100 * MiB - 1, 100 * MiB, false},
  RoomCase{"QuotaForABigFile",      {{EDQUOT, 100 * MiB, false}, {ENOSPC, 200 * MiB, false}},
                                                                                     99 * MiB,  100 * MiB, false},
  RoomCase{"NoRoomForAPhoto",       {{ENOSPC, 41417, false}},                        2697,      41417,    false},
  RoomCase{"NoRoomForASmallFile",   {{ENOSPC, 100 * MiB, false}, {ENOSPC, 4096, false}},
                                                                                     0,         4096,     true},
  RoomCase{"NoRoomForANewFile",     {{ENOSPC, 10 * MiB, true}},                      0,         10 * MiB, true},
  RoomCase{"FolderBecameReadOnly",  {{EROFS, 10, false}},                            20,        0,        true}),
  [](const auto& i) { return std::string(i.param.FName); });

}  // namespace

}  // namespace WriteRoomTestFile
