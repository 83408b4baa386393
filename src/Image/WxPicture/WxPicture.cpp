#include "Image/WxPicture/WxPicture.h"

#include "FileInfo/FileIdentification.h"
#include "Foundation/File.h"

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <mutex>

namespace Image::WxPicture {

namespace {

// wxWidgets is set up once per process, without wxApp and without a display;
// the library object lives until the process ends.
bool initialiseLibrary() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    wxLogNull quiet;
    static wxInitializer* initializer = new wxInitializer;
    if (!initializer->IsOk()) return;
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

bool deliver(const wxImage& image, PictureSink& sink) {
  if (!image.IsOk()) return false;
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  if (width <= 0 || height <= 0) return false;
  const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
  if (pixels > maxPixels) return false;
  if (!sink.begin(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height))) return false;
  const unsigned char* data = image.GetData();
  const std::uint64_t rowLength = std::uint64_t(width) * 3;
  for (int y = 0; y < height; ++y)
    if (!sink.row(static_cast<std::uint32_t>(y), data + rowLength * std::uint64_t(y))) return false;
  return true;
}

bool loadStream(const void* data, std::size_t size, wxBitmapType type, PictureSink& sink) {
  if (!data || size == 0 || !initialiseLibrary()) return false;
  auto info = FileInf::getFileInformation(data, size);
  if (!sizeAcceptable(*info)) return false;
  wxLogNull quiet;  // this thread's wx messages only
  wxMemoryInputStream stream(data, size);
  wxImage image;
  if (!image.LoadFile(stream, type)) return false;
  return deliver(image, sink);
}

}  // namespace

bool loadFile(const std::string& fileName, PictureSink& sink) {
  if (!initialiseLibrary()) return false;
  {
    Files::File file(fileName);
    if (!file.open(false)) return false;
    auto info = FileInf::getFileInformation(file);
    if (!sizeAcceptable(*info)) return false;
  }
  wxLogNull quiet;
  wxImage image;
  if (!image.LoadFile(wxString::FromUTF8(fileName.c_str()), wxBITMAP_TYPE_ANY)) return false;
  return deliver(image, sink);
}

bool loadJpeg(const void* data, std::size_t size, PictureSink& sink) {
  return loadStream(data, size, wxBITMAP_TYPE_JPEG, sink);
}

bool loadMemory(const void* data, std::size_t size, PictureSink& sink) {
  return loadStream(data, size, wxBITMAP_TYPE_ANY, sink);
}

}  // namespace Image::WxPicture
