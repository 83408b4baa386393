#pragma once

#include <memory>

namespace Image {
class ImageData;
}
namespace OEM {
class Value;
}

namespace VXApp {

// A picture shipped inside the OEM configuration (brands, scan modes, device
// icons), decoded at 24 bits, or at 32 bits with alpha in the fourth byte
// when the picture has transparency (Picture::fromImageDataWithAlpha). A value that is not a blob, or a blob the
// picture library cannot decode, gives an empty 0 x 0 picture: the page then
// shows no picture instead of failing. Never null.
std::shared_ptr<const Image::ImageData> pictureFromOEM(const OEM::Value& value);

// The shared empty picture.
std::shared_ptr<const Image::ImageData> emptyPicture();

}  // namespace VXApp
