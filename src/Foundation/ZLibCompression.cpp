#include "Foundation/ZLibCompressor.h"
#include "Foundation/ZLibDecompressor.h"

#include "Foundation/Log.h"
#include "Foundation/ZLibStep.h"

namespace Compress {

using ErrorCodes::EResult;

ZLibCompressor::ZLibCompressor() : FStream(std::make_unique<z_stream>()) {
  // Window bits 31: a 32 KiB window with the gzip wrapper.
  const int code = deflateInit2(FStream.get(), 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  if (code != Z_OK) {
    FStream.reset();
    LOG_ERROR << "deflateInit: " << code;
  }
}

ZLibCompressor::~ZLibCompressor() {
  if (FStream) deflateEnd(FStream.get());
}

EResult ZLibCompressor::fail() {
  deflateEnd(FStream.get());
  FStream.reset();
  return ErrorCodes::resInternalError;
}

int ZLibCompressor::deflateStep(int flush) {
  return Impl::zlibStep(*FStream, FInput, FOutput, flush == Z_NO_FLUSH,
                        [flush](z_stream* s) { return deflate(s, flush); })
      .FCode;
}

EResult ZLibCompressor::compressPending() {
  while (!FInput.empty()) {
    if (deflateStep(Z_NO_FLUSH) != Z_OK) return fail();
  }
  return ErrorCodes::resOK;
}

EResult ZLibCompressor::syncFlush() {
  if (const EResult r = compressPending(); r != ErrorCodes::resOK) return r;
  for (;;) {
    const std::uint64_t before = FOutput.size();
    const int code = deflateStep(Z_SYNC_FLUSH);
    // Z_BUF_ERROR: nothing was left to flush.
    if (code == Z_BUF_ERROR) break;
    if (code != Z_OK) return fail();
    if (FOutput.size() - before < Impl::scratchSize) break;
  }
  FInput.clear();
  return ErrorCodes::resOK;
}

EResult ZLibCompressor::write(const std::uint8_t* data, std::uint32_t length) {
  if (!FStream) return ErrorCodes::resInternalError;
  if (length == 0) return ErrorCodes::resOK;
  std::uint8_t* room = FInput.appendPointer(length);
  std::copy(data, data + length, room);
  return compressPending();
}

EResult ZLibCompressor::flush() {
  if (!FStream) return ErrorCodes::resInternalError;
  return syncFlush();
}

EResult ZLibCompressor::finish() {
  if (!FStream) return ErrorCodes::resInternalError;
  if (const EResult r = syncFlush(); r != ErrorCodes::resOK) return r;
  // What is left after the sync flush is the last block and the trailer; a
  // call that fills its whole output is followed by another.
  int code;
  while ((code = deflateStep(Z_FINISH)) == Z_OK) {
  }
  if (code != Z_STREAM_END) return fail();
  return ErrorCodes::resOK;
}

std::uint32_t ZLibCompressor::available() { return FStream ? Impl::clampCount(FOutput.size()) : 0; }

EResult ZLibCompressor::read(std::uint8_t* buffer, std::uint32_t maximum, std::uint32_t& count) {
  if (!FStream) return ErrorCodes::resInternalError;
  count = Impl::takeOutput(FOutput, buffer, maximum);
  return ErrorCodes::resOK;
}

ZLibDecompressor::ZLibDecompressor() : FStream(std::make_unique<z_stream>()) {
  // Default window bits 15: a zlib stream only.
  const int code = inflateInit(FStream.get());
  if (code != Z_OK) {
    FStream.reset();
    LOG_ERROR << "inflateInit: " << code;
  }
}

ZLibDecompressor::~ZLibDecompressor() {
  if (FStream) inflateEnd(FStream.get());
}

EResult ZLibDecompressor::write(const std::uint8_t* data, std::uint32_t length) {
  if (!FStream) return ErrorCodes::resInternalError;
  if (length == 0) return ErrorCodes::resOK;
  std::uint8_t* room = FInput.appendPointer(length);
  std::copy(data, data + length, room);
  return decompress();
}

EResult ZLibDecompressor::decompress() {
  if (!FStream) return ErrorCodes::resInternalError;
  // Ends when a call neither consumes nor produces: the input is used up, or
  // what is left follows the end of the stream. A call that filled the whole
  // scratch output may have left decoded bytes inside zlib, so it is followed by
  // another even when all input was consumed.
  bool outputFull = false;
  while (!FInput.empty() || outputFull) {
    const Impl::StepResult step = Impl::zlibStep(*FStream, FInput, FOutput, !FInput.empty(),
                                                 [](z_stream* s) { return inflate(s, Z_SYNC_FLUSH); });
    // Z_BUF_ERROR only says that no progress was possible.
    if (step.FCode != Z_OK && step.FCode != Z_STREAM_END && step.FCode != Z_BUF_ERROR) {
      inflateEnd(FStream.get());
      FStream.reset();
      return ErrorCodes::resInvalidParameter;
    }
    if (step.FCode == Z_STREAM_END) FEnded = true;
    if (step.FConsumed == 0 && step.FProduced == 0) break;
    outputFull = step.FProduced == Impl::scratchSize;
  }
  return ErrorCodes::resOK;
}

EResult ZLibDecompressor::finish() { return decompress(); }

std::uint32_t ZLibDecompressor::available() { return Impl::clampCount(FOutput.size()); }

EResult ZLibDecompressor::read(std::uint8_t* buffer, std::uint32_t maximum, std::uint32_t& count) {
  if (!FStream) return ErrorCodes::resInternalError;
  count = Impl::takeOutput(FOutput, buffer, maximum);
  return ErrorCodes::resOK;
}

EResult ZLibDecompressor::skip(std::uint32_t count) {
  FOutput.skip(count);
  return ErrorCodes::resOK;
}

}  // namespace Compress
