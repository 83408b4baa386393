#include "WXUtils/PictureBitmap.h"

#include <wx/image.h>

#include <cstring>

namespace WXUtils {

wxBitmap bitmapFromPicture(const Image::Picture& picture) {
  if (picture.isNull()) return wxNullBitmap;
  const int width = static_cast<int>(picture.width());
  const int height = static_cast<int>(picture.height());
  wxImage image(width, height, false);
  if (!image.IsOk()) return wxNullBitmap;
  image.InitAlpha();
  unsigned char* rgb = image.GetData();
  unsigned char* alpha = image.GetAlpha();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = picture.row(static_cast<std::uint32_t>(y));
    for (int x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * width + x;
      rgb[at * 3] = row[x * 4];
      rgb[at * 3 + 1] = row[x * 4 + 1];
      rgb[at * 3 + 2] = row[x * 4 + 2];
      alpha[at] = row[x * 4 + 3];
    }
  }
  return wxBitmap(image);
}

Image::Picture pictureFromBitmap(const wxBitmap& bitmap) {
  if (!bitmap.IsOk()) return Image::Picture();
  const wxImage image = bitmap.ConvertToImage();
  if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0) return Image::Picture();
  Image::Picture picture(static_cast<std::uint32_t>(image.GetWidth()), static_cast<std::uint32_t>(image.GetHeight()));
  if (picture.isNull()) return picture;
  const unsigned char* rgb = image.GetData();
  const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
  const int width = image.GetWidth();
  for (int y = 0; y < image.GetHeight(); ++y) {
    std::uint8_t* row = picture.row(static_cast<std::uint32_t>(y));
    for (int x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * width + x;
      row[x * 4] = rgb[at * 3];
      row[x * 4 + 1] = rgb[at * 3 + 1];
      row[x * 4 + 2] = rgb[at * 3 + 2];
      row[x * 4 + 3] = alpha ? alpha[at] : 255;
    }
  }
  return picture;
}

}  // namespace WXUtils
