#include "Image/MovieFrame/FrameGrabber.h"
#include "Foundation/SaturatingMath.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace Image::MovieFrame {

namespace {

// The demuxers of the movie types the engine finds (MPEG program and
// elementary streams, QuickTime and its ISO family, AVI, ASF/WMV, Flash,
// MXF, MPEG transport streams, Real, R3D, Magic Lantern). Probing never
// reaches another demuxer, such as a playlist that names other files.
constexpr const char* movieDemuxers = "mpeg,mpegvideo,m4v,h264,hevc,mov,avi,asf,flv,mxf,mpegts,rm,r3d,mlv";

// The video decoders those containers carry.
constexpr const char* videoDecoders =
    "h264,hevc,mpeg4,mpeg1video,mpeg2video,mjpeg,mjpegb,msmpeg4v1,msmpeg4v2,msmpeg4,wmv1,wmv2,wmv3,vc1,"
    "flv,vp6,vp6f,vp6a,vp8,vp9,libdav1d,h263,h263i,h263p,svq1,svq3,cinepak,rawvideo,dvvideo,prores,dnxhd,"
    "jpeg2000,rv10,rv20,rv30,rv40,theora,png";

constexpr int ioBufferSize = 64 * 1024;
// Most of a frame darker than this counts as black.
constexpr int darkLuma = 32;

void quietLibrary() {
  // Damaged movies make FFmpeg write a line per fault; on a helper's standard
  // error they would pile up in the reader's memory.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

int readPacket(void* opaque, std::uint8_t* buffer, int size) {
  const std::int64_t n = static_cast<MovieSource*>(opaque)->read(buffer, size);
  if (n < 0) return AVERROR(EIO);
  return n == 0 ? AVERROR_EOF : static_cast<int>(n);
}

std::int64_t seekPacket(void* opaque, std::int64_t offset, int whence) {
  auto* source = static_cast<MovieSource*>(opaque);
  if (whence & AVSEEK_SIZE) return source->size();
  const std::int64_t position = source->seek(offset, whence & ~AVSEEK_FORCE);
  return position < 0 ? AVERROR(EINVAL) : position;
}

// Demuxers that would open a second file (reference movies, external
// indexes) get a refusal.
int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

struct Dictionary {
  AVDictionary* FEntries = nullptr;
  ~Dictionary() { av_dict_free(&FEntries); }
  void set(const char* key, const char* value) { (void)av_dict_set(&FEntries, key, value, 0); }
};

// An opened container over the source, with its video stream and decoder.
class Input {
public:
  ~Input() {
    avcodec_free_context(&FDecoder);
    avformat_close_input(&FFormat);  // leaves a custom I/O context alone
    if (FIO) av_freep(&FIO->buffer);
    avio_context_free(&FIO);
  }

  EGrabResult open(MovieSource& source, const GrabLimits& limits) {
    if (source.seek(0, SEEK_SET) != 0) return EGrabResult::NotAMovie;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(ioBufferSize));
    if (!buffer) return EGrabResult::NotAMovie;
    FIO = avio_alloc_context(buffer, ioBufferSize, 0, &source, readPacket, nullptr, seekPacket);
    if (!FIO) {
      av_free(buffer);
      return EGrabResult::NotAMovie;
    }
    FFormat = avformat_alloc_context();
    if (!FFormat) return EGrabResult::NotAMovie;
    FFormat->pb = FIO;
    FFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    FFormat->io_open = refuseOpen;
    Dictionary options;
    options.set("format_whitelist", movieDemuxers);
    options.set("codec_whitelist", videoDecoders);
    options.set("max_streams", "64");
    // Opening failed: the context is freed and the pointer cleared.
    if (avformat_open_input(&FFormat, nullptr, nullptr, &options.FEntries) < 0) return EGrabResult::NotAMovie;
    if (avformat_find_stream_info(FFormat, nullptr) < 0) return EGrabResult::NotAMovie;

    const AVCodec* codec = nullptr;
    FStream = av_find_best_stream(FFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (FStream < 0 || !codec) return EGrabResult::NoVideo;
    FDecoder = avcodec_alloc_context3(codec);
    if (!FDecoder || avcodec_parameters_to_context(FDecoder, stream()->codecpar) < 0) return EGrabResult::NoVideo;
    FDecoder->thread_count = 1;
    FDecoder->max_pixels = limits.maxPixels;
    FDecoder->pkt_timebase = stream()->time_base;
    Dictionary decoderOptions;
    decoderOptions.set("codec_whitelist", videoDecoders);
    if (avcodec_open2(FDecoder, codec, &decoderOptions.FEntries) < 0) return EGrabResult::NoVideo;
    return EGrabResult::Grabbed;
  }

  AVFormatContext* format() const { return FFormat; }
  AVStream* stream() const { return FFormat->streams[FStream]; }
  int streamIndex() const { return FStream; }
  AVCodecContext* decoder() const { return FDecoder; }

  // The duration in microseconds, 0 when unknown.
  std::int64_t durationMicros() const {
    const AVStream* s = stream();
    if (s->duration > 0 && s->time_base.num > 0 && s->time_base.den > 0)
      return av_rescale_q(s->duration, s->time_base, AVRational{1, 1000000});
    return FFormat->duration > 0 ? FFormat->duration : 0;
  }

  // To the first key frame at or after `micros` from the start.
  bool seekTo(std::int64_t micros) {
    const AVStream* s = stream();
    if (s->time_base.num <= 0 || s->time_base.den <= 0) return false;
    std::int64_t target = av_rescale_q(micros, AVRational{1, 1000000}, s->time_base);
    if (s->start_time != AV_NOPTS_VALUE) {
      const auto shifted = Utils::checkedAdd(target, s->start_time);
      if (!shifted) return false;
      target = *shifted;
    }
    if (avformat_seek_file(FFormat, FStream, target, target, INT64_MAX, 0) < 0) return false;
    avcodec_flush_buffers(FDecoder);
    return true;
  }

private:
  AVIOContext* FIO = nullptr;
  AVFormatContext* FFormat = nullptr;
  AVCodecContext* FDecoder = nullptr;
  int FStream = -1;
};

// How much a frame is worth showing; higher is better.
enum EWorth { worthNone = -1, worthCorruptPlain = 0, worthCorrupt = 1, worthPlain = 2, worthGood = 3 };

// Most pixels black, or all of nearly one shade: a fade, a blank or a
// concealed error, not a picture of the movie.
bool plain(const Frame& frame) {
  const std::size_t pixels = std::size_t{frame.width} * frame.height;
  if (pixels == 0) return true;
  std::size_t dark = 0;
  int lowest = 255;
  int highest = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = &frame.rgb[i * 3];
    const int luma = (77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8;
    dark += luma < darkLuma;
    lowest = std::min(lowest, luma);
    highest = std::max(highest, luma);
  }
  return dark * 50 >= pixels * 49 || highest - lowest < 8;
}

class Converter {
public:
  ~Converter() { sws_freeContext(FContext); }

  // The frame as RGB, its display aspect kept (the sample aspect ratio
  // widens or narrows it, by at most 4), shrunk to fit the square.
  bool convert(const AVFrame& source, AVRational sampleAspect, std::uint32_t maxSide, Frame& target) {
    const int w = source.width;
    const int h = source.height;
    const auto format = static_cast<AVPixelFormat>(source.format);
    if (w <= 0 || h <= 0 || av_image_check_size(w, h, 0, nullptr) < 0 || format < 0 || !sws_isSupportedInput(format))
      return false;
    double displayWidth = w;
    if (sampleAspect.num > 0 && sampleAspect.den > 0)
      displayWidth = w * std::clamp(av_q2d(sampleAspect), 0.25, 4.0);
    const double scale = std::min({1.0, maxSide / displayWidth, maxSide / double(h)});
    const int outWidth = std::max(1, static_cast<int>(displayWidth * scale + 0.5));
    const int outHeight = std::max(1, static_cast<int>(h * scale + 0.5));
    FContext = sws_getCachedContext(FContext, w, h, format, outWidth, outHeight, AV_PIX_FMT_RGB24, SWS_AREA, nullptr,
                                    nullptr, nullptr);
    if (!FContext) return false;
    // swscale's vector code may write a little past a row: rows of the
    // scratch buffer are aligned and padded, then copied tight.
    const int stride = FFALIGN(outWidth * 3, 64);
    FScratch.resize(std::size_t(stride) * outHeight + 64);
    std::uint8_t* planes[4] = {FScratch.data(), nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    if (sws_scale(FContext, source.data, source.linesize, 0, h, planes, strides) != outHeight) return false;
    target.width = static_cast<std::uint32_t>(outWidth);
    target.height = static_cast<std::uint32_t>(outHeight);
    target.rgb.resize(std::size_t(outWidth) * 3 * outHeight);
    for (int y = 0; y < outHeight; ++y)
      std::memcpy(&target.rgb[std::size_t(y) * outWidth * 3], &FScratch[std::size_t(y) * stride], outWidth * 3u);
    return true;
  }

private:
  SwsContext* FContext = nullptr;
  std::vector<std::uint8_t> FScratch;
};

struct Packet {
  AVPacket* FPacket = av_packet_alloc();
  ~Packet() { av_packet_free(&FPacket); }
};

struct DecodedFrame {
  AVFrame* FFrame = av_frame_alloc();
  ~DecodedFrame() { av_frame_free(&FFrame); }
};

// One run over the stream from where the input stands, keeping the best
// frame; ends at the first good one or at a limit.
class Pass {
public:
  Pass(Input& input, const GrabLimits& limits, Frame& best, EWorth& bestWorth)
      : FInput(input), FLimits(limits), FBest(best), FBestWorth(bestWorth) {}

  void run(bool fromKeyFrame) {
    Packet packet;
    DecodedFrame decoded;
    if (!packet.FPacket || !decoded.FFrame) return;
    bool waitForKey = fromKeyFrame;
    for (std::uint32_t packets = 0; packets < FLimits.maxPackets && !done(); ++packets) {
      const int read = av_read_frame(FInput.format(), packet.FPacket);
      if (read == AVERROR(EAGAIN)) continue;
      if (read < 0) break;
      const bool ours = packet.FPacket->stream_index == FInput.streamIndex();
      const bool key = packet.FPacket->flags & AV_PKT_FLAG_KEY;
      if (ours && (key || !waitForKey)) {
        waitForKey = false;
        if (avcodec_send_packet(FInput.decoder(), packet.FPacket) >= 0) receive(*decoded.FFrame);
      }
      av_packet_unref(packet.FPacket);
    }
    // The frames the decoder still holds (a stream cut short ends here).
    if (!done() && !waitForKey && avcodec_send_packet(FInput.decoder(), nullptr) >= 0) receive(*decoded.FFrame);
  }

private:
  bool done() const { return FBestWorth == worthGood || FFrames >= FLimits.maxFrames; }

  void receive(AVFrame& decoded) {
    while (!done() && avcodec_receive_frame(FInput.decoder(), &decoded) >= 0) {
      ++FFrames;
      consider(decoded);
      av_frame_unref(&decoded);
    }
  }

  void consider(const AVFrame& decoded) {
    AVRational aspect = decoded.sample_aspect_ratio;
    if (aspect.num <= 0 || aspect.den <= 0) aspect = FInput.stream()->sample_aspect_ratio;
    Frame frame;
    if (!FConverter.convert(decoded, aspect, FLimits.maxSide, frame)) return;
    const bool corrupt = (decoded.flags & AV_FRAME_FLAG_CORRUPT) || decoded.decode_error_flags != 0;
    const bool isPlain = plain(frame);
    const EWorth worth = corrupt ? (isPlain ? worthCorruptPlain : worthCorrupt) : (isPlain ? worthPlain : worthGood);
    if (worth > FBestWorth) {
      FBest = std::move(frame);
      FBestWorth = worth;
    }
  }

  Input& FInput;
  const GrabLimits& FLimits;
  Frame& FBest;
  EWorth& FBestWorth;
  Converter FConverter;
  std::uint32_t FFrames = 0;
};

}  // namespace

const char* grabResultText(EGrabResult result) {
  switch (result) {
    case EGrabResult::Grabbed: return "grabbed";
    case EGrabResult::NotAMovie: return "not a movie";
    case EGrabResult::NoVideo: return "no video";
    case EGrabResult::NoFrame: return "no frame";
  }
  return "unknown";
}

std::int64_t frameTarget(std::int64_t durationMicros) {
  constexpr std::int64_t second = 1000000;
  if (durationMicros <= 0) return second;
  const std::int64_t least = std::min(second, durationMicros / 2);
  return std::clamp(durationMicros / 10, least, 60 * second);
}

EGrabResult grabFrame(MovieSource& source, const GrabLimits& limits, Frame& frame) {
  quietLibrary();
  Frame best;
  EWorth bestWorth = worthNone;
  {
    Input input;
    const EGrabResult opened = input.open(source, limits);
    if (opened != EGrabResult::Grabbed) return opened;
    if (input.seekTo(frameTarget(input.durationMicros()))) Pass(input, limits, best, bestWorth).run(true);
  }
  // From the start, opened anew: after a seek into a damaged movie the
  // demuxer's state is not worth trusting.
  if (bestWorth != worthGood) {
    Input input;
    if (input.open(source, limits) == EGrabResult::Grabbed) Pass(input, limits, best, bestWorth).run(false);
  }
  if (bestWorth == worthNone) return EGrabResult::NoFrame;
  frame = std::move(best);
  return EGrabResult::Grabbed;
}

}  // namespace Image::MovieFrame
