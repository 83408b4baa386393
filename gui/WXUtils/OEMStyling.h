#pragma once

#include <wx/animate.h>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>

#include <map>
#include <string>

class wxAnimationCtrl;
class wxAnyButton;
class wxImageList;
class wxStaticBitmap;

namespace OEM {
class Group;
class Value;
}  // namespace OEM

// Values of the OEM configuration turned into toolkit objects: fonts,
// pictures, animations, colours, and groups of pictures put straight onto a
// control. No state of their own beyond the additional font size. GUI thread
// only.
namespace WXUtils {

// Added to the point size of every font fontFromOEM makes; 0 at start. The
// GUI controller stores the OEM's "UI/Styles/OSXAdditionalFontSize" here.
int additionalFontSize();
void setAdditionalFontSize(int size);

// A font group: "Name", "Size", "Bold", "Italics" and "Underline" are
// required (a missing one raises OEM::OEMError); "SizeOSX" replaces "Size"
// when present. A value of another kind reads as its kind's default.
wxFont fontFromOEM(const OEM::Group& group);
wxFont fontFromOEM(const OEM::Group* group);

// The picture a blob value holds, in any format a registered image handler
// decodes; the null bitmap for a null value, another kind, an empty blob or
// bytes no handler decodes. Never fails.
wxBitmap bitmapFromOEM(const OEM::Value& value);
wxBitmap bitmapFromOEM(const OEM::Value* value);

// A packed colour (red in bits 0-7, green 8-15, blue 16-23), always opaque.
wxColour colourFromOEM(int packed);
wxColour colourFromOEM(const OEM::Value& value);

// The GIF or ANI animation a blob value holds; invalid when there is none.
wxAnimation animationFromOEM(const OEM::Value& value);
// True when the value held an animation and the control now shows it.
[[nodiscard]] bool setAnimationFromOEM(wxAnimationCtrl* control, const OEM::Value& value);
// "Animation" and "Idle" (the inactive picture) of the group; the number set.
int applyAnimationOEM(wxAnimationCtrl* control, const OEM::Group& group);

// True when the value's picture became the button's normal picture.
[[nodiscard]] bool setBitmapLabelFromOEM(wxAnyButton* button, const OEM::Value& value);
// "Default", "Disabled", "Hover", "Selected" and "Focus" of the group; a
// valid "Default" also stands in for a missing hover, pressed or focus
// picture (uncounted). The number of group pictures set.
int applyButtonBitmapsOEM(wxAnyButton* button, const OEM::Group& group);

[[nodiscard]] bool setStaticBitmapFromOEM(wxStaticBitmap* control, const OEM::Value& value);
// "Image" of the group.
[[nodiscard]] bool applyImageOEM(wxStaticBitmap* control, const OEM::Group& group);

// Adds the group's picture of every name in the map (in name order) to the
// image list and stores its index there; -1 for a name that is missing, not
// a picture, or does not decode. True when every name was added.
[[nodiscard]] bool imageListFromOEM(wxImageList* list, std::map<std::string, int>& indexes, const OEM::Group& group);

}  // namespace WXUtils
