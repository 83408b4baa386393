#pragma once

#include <string>

namespace Platform {

// Linux names partition N of disk D as D + N ("sdb1"), or D + "p" + N when D
// ends in a digit ("mmcblk0p1", "nvme0n1p2", "loop3p1").
std::string partitionName(const std::string& disk, unsigned number);

// Whether `name` is `disk` itself or one of its partitions by that rule. The
// rule keeps look-alikes apart: sdba1 is no partition of sdb, loop10 none of
// loop1. Works on device nodes as well ("/dev/sdb", "/dev/sdb1").
bool isDiskOrPartitionOf(const std::string& name, const std::string& disk);

}  // namespace Platform
