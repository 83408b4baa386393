#pragma once

#include "Foundation/ByteBufferList.h"
#include "Foundation/Compressor.h"

#include <memory>

struct z_stream_s;

namespace Compress {

// Produces one gzip member (RFC 1952) at level 9. Any zlib failure frees the
// stream for good; every later operation then answers resInternalError.
class ZLibCompressor : public Compressor {
public:
  ZLibCompressor();
  ~ZLibCompressor() override;

  ZLibCompressor(const ZLibCompressor&) = delete;
  ZLibCompressor& operator=(const ZLibCompressor&) = delete;

  ErrorCodes::EResult write(const std::uint8_t* data, std::uint32_t length) override;
  ErrorCodes::EResult flush() override;
  ErrorCodes::EResult finish() override;
  // 0 when the stream is gone, even if output is still held.
  std::uint32_t available() override;
  ErrorCodes::EResult read(std::uint8_t* buffer, std::uint32_t maximum, std::uint32_t& count) override;

private:
  ErrorCodes::EResult compressPending();
  ErrorCodes::EResult syncFlush();
  // Runs one deflate call into a fresh 4096-byte output; answers zlib's code.
  int deflateStep(int flush);
  ErrorCodes::EResult fail();

  std::unique_ptr<z_stream_s> FStream;
  Utils::ByteBufferList FInput{4096};
  Utils::ByteBufferList FOutput{4096};
};

}  // namespace Compress
