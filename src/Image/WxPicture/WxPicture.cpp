#include "Image/WxPicture/WxPicture.h"

#include "BlockIO/DataAccessError.h"
#include "BlockIO/MemoryDataView.h"
#include "BlockIO/RandomAccessStreamDataView.h"
#include "FileInfo/FileIdentification.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/File.h"
#include "Image/WxPicture/JpegScans.h"
#include "Image/WxPicture/Wbmp.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <climits>
#include <mutex>

namespace Image::WxPicture {

namespace {

// wxWidgets is set up once per process, without wxApp and without a display;
// the library object lives until the process ends. Where an application has
// set the library up already (the program), no reference is added: one that
// is never given back keeps the application's clean-up from running at exit.
bool initialiseLibrary() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    wxLogNull quiet;
    if (!wxAppConsole::GetInstance()) {
      static wxInitializer* initializer = new wxInitializer;
      if (!initializer->IsOk()) return;
    }
    wxImage::AddHandler(new wxBMPHandler);
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxGIFHandler);
    wxImage::AddHandler(new wxTIFFHandler);
    ready = true;
  });
  return ready;
}

bool sizeAcceptable(const FileInf::FileInformation& info) {
  const std::uint64_t pixels = std::uint64_t{info.width()} * info.height();
  return pixels > 0 && pixels <= maxPixels;
}

// Walks one frame's LZW data the way a decoder would, without storing pixels:
// false for a minimum code size outside 2..8, a code that is not yet defined,
// sub-blocks cut short, or data that ends before the frame's pixels without an
// end code. `pos` is left after the frame's block terminator.
bool lzwStreamComplete(Utils::DataView& view, std::uint64_t& pos, std::uint64_t pixels) {
  const unsigned minimum = view.at<std::uint8_t>(pos++);
  if (minimum < 2 || minimum > 8) return false;
  const unsigned clearCode = 1u << minimum;
  const unsigned endCode = clearCode + 1;
  std::uint16_t lengths[4096];
  for (unsigned i = 0; i < clearCode; ++i) lengths[i] = 1;
  unsigned codeSize = minimum + 1;
  unsigned next = endCode + 1;
  int previous = -1;
  std::uint64_t produced = 0;
  std::uint32_t bitBuffer = 0;
  unsigned bitCount = 0;
  bool ended = false;
  for (;;) {
    const std::uint8_t length = view.at<std::uint8_t>(pos++);
    if (length == 0) break;
    const auto* bytes = view.atp<std::uint8_t>(pos, length);
    pos += length;
    for (unsigned i = 0; i < length && !ended; ++i) {
      bitBuffer |= std::uint32_t{bytes[i]} << bitCount;
      bitCount += 8;
      while (bitCount >= codeSize && !ended) {
        const unsigned code = bitBuffer & ((1u << codeSize) - 1);
        bitBuffer >>= codeSize;
        bitCount -= codeSize;
        if (code == clearCode) {
          codeSize = minimum + 1;
          next = endCode + 1;
          previous = -1;
          continue;
        }
        if (code == endCode) {
          ended = true;
          break;
        }
        if (code > next || (code == next && previous < 0) || code == endCode) return false;
        if (previous >= 0 && next < 4096) {
          lengths[next] = static_cast<std::uint16_t>(lengths[previous] + 1);
          ++next;
          if (next == (1u << codeSize) && codeSize < 12) ++codeSize;
        }
        produced += lengths[code];
        previous = static_cast<int>(code);
      }
    }
  }
  return ended || produced >= pixels;
}

// wx's GIF decoder allocates every frame at the size its own descriptor claims
// (up to 65535 x 65535, whatever the screen size), keeps all frames, and does
// not free a frame whose data fails to decode. So a GIF goes to it only when
// no frame is above maxPixels, the frames add up to at most four times that,
// and every frame's data decodes completely. Not a GIF: nothing to refuse.
bool gifAcceptable(Utils::DataView& view, std::uint64_t size) {
  constexpr std::uint64_t maxTotalPixels = 4 * maxPixels;
  try {
    if (size < 13 || view.at<std::uint32_t>(0) != 0x38464947u) return true;  // "GIF8"
    auto colourTable = [](std::uint8_t flags) -> std::uint64_t {
      return (flags & 0x80) ? std::uint64_t{3} << ((flags & 7) + 1) : 0;
    };
    std::uint64_t pos = 13 + colourTable(view.at<std::uint8_t>(10));
    std::uint64_t totalPixels = 0;
    bool frames = false;
    for (;;) {
      if (pos >= size) return frames;  // no trailer: the frames read are the picture
      const std::uint8_t introducer = view.at<std::uint8_t>(pos);
      if (introducer == 0x21) {
        pos += 2;
        for (;;) {
          const std::uint8_t length = view.at<std::uint8_t>(pos);
          pos += 1 + length;
          if (length == 0) break;
        }
      } else if (introducer == 0x2C) {
        const auto* descriptor = view.atp<std::uint8_t>(pos + 1, 9);
        const std::uint64_t pixels =
            std::uint64_t{Utils::loadLE16(descriptor + 4)} * Utils::loadLE16(descriptor + 6);
        if (pixels == 0 || pixels > maxPixels) return false;
        totalPixels += pixels;
        if (totalPixels > maxTotalPixels) return false;
        pos += 10 + colourTable(descriptor[8]);
        if (!lzwStreamComplete(view, pos, pixels)) return false;
        frames = true;
      } else {
        // The trailer ends the picture; anything else ends wx's walk as well.
        return frames;
      }
    }
  } catch (const Utils::DataAccessError&) {
    return false;  // cut short inside a block
  }
}

// The checks made before wx sees the bytes: frame sizes and data of a GIF,
// the scan count of a JPEG (wx's JPEG handler sets up libjpeg itself and
// offers no progress hook to stop it between scans). Bytes of neither format pass.
bool libraryMayDecode(Utils::DataView& view, std::uint64_t size) {
  return gifAcceptable(view, size) && countJpegScans(view, size).withinLimit;
}

// Asks the handlers for a picture no larger than the box needs. wx halves a
// picture while either side is above its maximum (a JPEG through libjpeg's
// scale_denom while it decodes, up to 1/8, the rest after decoding): twice
// the box less one stops it at the last halving whose sides still cover the
// box, so the picture is shrunk to the box afterwards, never enlarged.
void limitToBox(wxImage& image, FitBox fit) {
  if (fit.width == 0 || fit.height == 0) return;
  const auto limit = [](std::uint32_t side) {
    return static_cast<int>(std::min<std::uint64_t>(std::uint64_t{side} * 2 - 1, INT_MAX));
  };
  image.SetOption(wxIMAGE_OPTION_MAX_WIDTH, limit(fit.width));
  image.SetOption(wxIMAGE_OPTION_MAX_HEIGHT, limit(fit.height));
}

bool deliver(wxImage image, PictureSink& sink) {
  if (!image.IsOk()) return false;
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  if (width <= 0 || height <= 0) return false;
  const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
  if (pixels > maxPixels) return false;
  if (!sink.begin(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height))) return false;
  const bool transparent = (image.HasAlpha() || image.HasMask()) && sink.wantsAlpha();
  // wx keeps a mask colour instead of alpha where it can; InitAlpha turns the
  // mask into alpha 0 and 255.
  if (transparent && !image.HasAlpha()) image.InitAlpha();
  const unsigned char* alpha = transparent ? image.GetAlpha() : nullptr;
  if (transparent && !alpha) return false;
  const unsigned char* data = image.GetData();
  const std::uint64_t rowLength = std::uint64_t(width) * 3;
  for (int y = 0; y < height; ++y) {
    if (!sink.row(static_cast<std::uint32_t>(y), data + rowLength * std::uint64_t(y))) return false;
    if (alpha && !sink.alphaRow(static_cast<std::uint32_t>(y), alpha + std::uint64_t(width) * std::uint64_t(y)))
      return false;
  }
  return true;
}

bool loadStream(const void* data, std::size_t size, wxBitmapType type, PictureSink& sink, FitBox fit) {
  if (!data || size == 0 || !initialiseLibrary()) return false;
  auto info = FileInf::getFileInformation(data, size);
  Utils::MemoryDataView view(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size));
  if (type == wxBITMAP_TYPE_ANY && info->fileType() == FileInf::ftUnknown)
    return decodeWbmp(view, size, sink) == wbmpDecoded;  // tried last, as in loadFile
  if (!sizeAcceptable(*info) || !libraryMayDecode(view, size)) return false;
  wxLogNull quiet;  // this thread's wx messages only
  wxMemoryInputStream stream(data, size);
  wxImage image;
  limitToBox(image, fit);
  if (!image.LoadFile(stream, type)) return false;
  return deliver(image, sink);
}

}  // namespace

bool loadFile(const std::string& fileName, PictureSink& sink, FitBox fit) {
  if (!initialiseLibrary()) return false;
  {
    Files::File file(fileName);
    if (!file.open(false)) return false;
    auto info = FileInf::getFileInformation(file);
    Utils::RandomAccessStreamDataView view(file, 1);
    // Identification knows every format the wx handlers read. What it does not
    // know goes to our WBMP decoder: two zero bytes are the weakest signature
    // of all, so WBMP is tried last.
    if (info->fileType() == FileInf::ftUnknown) return decodeWbmp(view, info->fileSize(), sink) == wbmpDecoded;
    if (!sizeAcceptable(*info) || !libraryMayDecode(view, info->fileSize())) return false;
  }
  wxLogNull quiet;
  wxImage image;
  limitToBox(image, fit);
  if (!image.LoadFile(wxString::FromUTF8(fileName.c_str()), wxBITMAP_TYPE_ANY)) return false;
  return deliver(image, sink);
}

bool loadJpeg(const void* data, std::size_t size, PictureSink& sink, FitBox fit) {
  return loadStream(data, size, wxBITMAP_TYPE_JPEG, sink, fit);
}

bool loadMemory(const void* data, std::size_t size, PictureSink& sink, FitBox fit) {
  return loadStream(data, size, wxBITMAP_TYPE_ANY, sink, fit);
}

}  // namespace Image::WxPicture
