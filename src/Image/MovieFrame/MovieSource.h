#pragma once

#include <cstdint>
#include <span>

namespace Image::MovieFrame {

// The bytes of a movie as the frame grabber reads them: sequential reads from
// a position that seek moves. Not thread-safe; one grab at a time.
class MovieSource {
public:
  virtual ~MovieSource() = default;
  // Up to `count` bytes at the position, which advances by what was read;
  // 0 at the end, -1 on a read error.
  [[nodiscard]] virtual std::int64_t read(std::uint8_t* destination, std::int64_t count) = 0;
  // SEEK_SET, SEEK_CUR or SEEK_END as lseek takes them; the new position, or
  // -1 (position unchanged) for a negative one or an unknown whence.
  [[nodiscard]] virtual std::int64_t seek(std::int64_t offset, int whence) = 0;
  virtual std::int64_t size() const = 0;
};

// Borrowed bytes in memory (the fuzz target, tests).
class MemoryMovieSource : public MovieSource {
public:
  explicit MemoryMovieSource(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}
  [[nodiscard]] std::int64_t read(std::uint8_t* destination, std::int64_t count) override;
  [[nodiscard]] std::int64_t seek(std::int64_t offset, int whence) override;
  std::int64_t size() const override { return static_cast<std::int64_t>(FBytes.size()); }

private:
  std::span<const std::uint8_t> FBytes;
  std::int64_t FPosition = 0;
};

// The head and the tail of a file of `size` bytes, borrowed from the caller,
// as a request of the serving helper carries them: the middle that was not
// handed over reads as zeros, as a never-written area would. (A read error
// there would stick in FFmpeg's buffered reader, which reads ahead past the
// head, and cost the movie its index at the end.)
class PiecesMovieSource : public MovieSource {
public:
  // head.size() + tail.size() must not pass size (the request was checked).
  PiecesMovieSource(std::int64_t size, std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail)
      : FSize(size), FHead(head), FTail(tail) {}
  [[nodiscard]] std::int64_t read(std::uint8_t* destination, std::int64_t count) override;
  [[nodiscard]] std::int64_t seek(std::int64_t offset, int whence) override;
  std::int64_t size() const override { return FSize; }

private:
  std::int64_t FSize;
  std::span<const std::uint8_t> FHead;
  std::span<const std::uint8_t> FTail;
  std::int64_t FPosition = 0;
};

// A file opened read-only by the caller, who keeps the descriptor open; read
// with pread, so the descriptor's own offset is never used.
class FileMovieSource : public MovieSource {
public:
  // The size is taken once, from fstat; a descriptor fstat fails on has size 0.
  explicit FileMovieSource(int fd);
  [[nodiscard]] std::int64_t read(std::uint8_t* destination, std::int64_t count) override;
  [[nodiscard]] std::int64_t seek(std::int64_t offset, int whence) override;
  std::int64_t size() const override { return FSize; }

private:
  int FFd;
  std::int64_t FSize = 0;
  std::int64_t FPosition = 0;
};

}  // namespace Image::MovieFrame
