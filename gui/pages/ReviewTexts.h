#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

// What the Review page writes into its boxes, decided without windows.

// The enabled categories' names in the order Image, Video, Audio, Other,
// joined by ", "; empty when none is enabled.
std::wstring reviewCategoryText(const std::array<bool, 4>& enabled, const std::array<std::wstring, 4>& names);

// The text key of the device box for a device class: physical (1), logical
// (2) and image-file (3) devices have their own; any other class has none
// and the box keeps the text it has.
std::optional<std::string> reviewDeviceKey(int deviceClass);

// The path as it fits a label `labelWidth` pixels wide, where `textWidth`
// measures a text in the label's font. A path wider than the label gets
// "..." after its third character and loses as many characters after it as
// it takes to fit, down to 15 characters (the first 3, "...", the last 9);
// a path of 15 characters or fewer is shown whole, however wide. Only a
// strictly greater width is too wide.
std::wstring shortenedPath(const std::wstring& path, int labelWidth,
                           const std::function<int(const std::wstring&)>& textWidth);
