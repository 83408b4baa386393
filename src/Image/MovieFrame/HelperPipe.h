#pragma once

// The pipe side that every confined picture helper (movie frames, camera
// raws) shares: whole reads of a request from standard input and whole
// answers to standard output, in the frame protocol's answer format.

#include <cstddef>
#include <cstdint>

namespace Image::MovieFrame {

// All `size` bytes to `fd`; false when the pipe is gone or a write fails.
bool writeAll(int fd, const void* data, std::size_t size);

// All `size` bytes from standard input; false at its end or on an error.
bool readAll(std::uint8_t* into, std::size_t size);

// One answer: the header for `status`, then both parts (either may be empty).
bool writeAnswer(std::uint32_t status, const void* first, std::size_t firstSize, const void* second,
                 std::size_t secondSize);

}  // namespace Image::MovieFrame
