#pragma once

#include "Foundation/ByteBufferList.h"
#include "Foundation/Decompressor.h"

#include <memory>

struct z_stream_s;

namespace Compress {

// Reads a zlib stream (RFC 1950, window up to 32 KiB); a gzip stream is refused.
// Output grows by what the input allows, so a caller reading a hostile stream
// feeds it in small pieces and stops once it has what it needs. A zlib error
// frees the stream for good (resInvalidParameter, then resInternalError).
class ZLibDecompressor : public Decompressor {
public:
  ZLibDecompressor();
  ~ZLibDecompressor() override;

  ZLibDecompressor(const ZLibDecompressor&) = delete;
  ZLibDecompressor& operator=(const ZLibDecompressor&) = delete;

  ErrorCodes::EResult write(const std::uint8_t* data, std::uint32_t length) override;
  ErrorCodes::EResult decompress() override;
  ErrorCodes::EResult finish() override;
  // Also counts output left from before a failure.
  std::uint32_t available() override;
  ErrorCodes::EResult read(std::uint8_t* buffer, std::uint32_t maximum, std::uint32_t& count) override;
  // Drops output from the front; always resOK.
  virtual ErrorCodes::EResult skip(std::uint32_t count);

  // True once the stream's end, its checksum included, has been read.
  bool streamEnded() const { return FEnded; }
  // Input written but not consumed; after the stream's end, the bytes that
  // followed it, so the stream's own length is what was written minus this.
  std::uint64_t pendingInput() const { return FInput.size(); }

private:
  std::unique_ptr<z_stream_s> FStream;
  Utils::ByteBufferList FInput{4096};
  Utils::ByteBufferList FOutput{4096};
  bool FEnded = false;
};

}  // namespace Compress
