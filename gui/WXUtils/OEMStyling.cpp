#include "WXUtils/OEMStyling.h"

#include "Configuration/OEM/Group.h"
#include "Configuration/OEM/Value.h"
#include "Foundation/UnicodeConversion.h"

#include <wx/animate.h>
#include <wx/anybutton.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/statbmp.h>

namespace WXUtils {

namespace {

int globalAdditionalFontSize = 0;

bool hasValue(const OEM::Group& group, const char* name) { return group.valueIndex(name) >= 0; }

}  // namespace

int additionalFontSize() { return globalAdditionalFontSize; }
void setAdditionalFontSize(int size) { globalAdditionalFontSize = size; }

wxFont fontFromOEM(const OEM::Group& group) {
  const std::wstring face = Utils::utf8ToWide(group("Name")->value().getString());
  int size = group("Size")->value().getInteger();
  if (group.valueExists("SizeOSX")) size = group("SizeOSX")->value().getInteger();
  const bool bold = group("Bold")->value().getBool();
  const bool italics = group("Italics")->value().getBool();
  const bool underline = group("Underline")->value().getBool();
  return wxFont(size + globalAdditionalFontSize, wxFONTFAMILY_DEFAULT, italics ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL,
                bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, underline, wxString(face), wxFONTENCODING_DEFAULT);
}

wxFont fontFromOEM(const OEM::Group* group) { return fontFromOEM(*group); }

wxBitmap bitmapFromOEM(const OEM::Value& value) {
  const Utils::StaticVariant& data = value.value();
  if (data.type() != Utils::svtBlob || data.getBlobSize() == 0) return wxNullBitmap;
  wxMemoryInputStream stream(data.getBlobData(), data.getBlobSize());
  wxImage image;
  {
    // Bytes that decode to nothing are an expected answer here, not an
    // error for the user to see.
    wxLogNull quiet;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_ANY, -1) || !image.IsOk()) return wxNullBitmap;
  }
  return wxBitmap(image, -1, 1.0);
}

wxBitmap bitmapFromOEM(const OEM::Value* value) { return value ? bitmapFromOEM(*value) : wxNullBitmap; }

wxColour colourFromOEM(int packed) { return wxColour(static_cast<unsigned long>(static_cast<unsigned int>(packed))); }

wxColour colourFromOEM(const OEM::Value& value) { return colourFromOEM(value.value().getInteger()); }

wxAnimation animationFromOEM(const OEM::Value& value) {
  wxAnimation animation;
  const Utils::StaticVariant& data = value.value();
  if (data.type() == Utils::svtBlob && data.getBlobSize() != 0) {
    wxMemoryInputStream stream(data.getBlobData(), data.getBlobSize());
    wxLogNull quiet;
    animation.Load(stream, wxANIMATION_TYPE_ANY);
  }
  return animation;
}

bool setAnimationFromOEM(wxAnimationCtrl* control, const OEM::Value& value) {
  const wxAnimation animation = animationFromOEM(value);
  if (!animation.IsOk()) return false;
  control->SetAnimation(animation);
  return true;
}

int applyAnimationOEM(wxAnimationCtrl* control, const OEM::Group& group) {
  int count = 0;
  if (hasValue(group, "Animation")) {
    const wxAnimation animation = animationFromOEM(*group("Animation"));
    if (animation.IsOk()) {
      control->SetAnimation(animation);
      ++count;
    }
  }
  if (hasValue(group, "Idle")) {
    const wxBitmap idle = bitmapFromOEM(*group("Idle"));
    if (idle.IsOk()) {
      control->SetInactiveBitmap(idle);
      ++count;
    }
  }
  return count;
}

bool setBitmapLabelFromOEM(wxAnyButton* button, const OEM::Value& value) {
  const wxBitmap bitmap = bitmapFromOEM(value);
  if (!bitmap.IsOk()) return false;
  button->SetBitmapLabel(bitmap);
  return true;
}

int applyButtonBitmapsOEM(wxAnyButton* button, const OEM::Group& group) {
  int count = 0;
  wxBitmap fallback;
  if (hasValue(group, "Default")) {
    fallback = bitmapFromOEM(*group("Default"));
    if (fallback.IsOk()) {
      button->SetBitmapLabel(fallback);
      ++count;
    }
  }
  if (hasValue(group, "Disabled")) {
    const wxBitmap disabled = bitmapFromOEM(*group("Disabled"));
    if (disabled.IsOk()) {
      button->SetBitmapDisabled(disabled);
      ++count;
    }
  }
  // Hover, pressed and focus fall back to the default picture.
  using Setter = void (wxAnyButton::*)(const wxBitmapBundle&);
  const std::pair<const char*, Setter> states[] = {{"Hover", &wxAnyButton::SetBitmapCurrent},
                                                   {"Selected", &wxAnyButton::SetBitmapPressed},
                                                   {"Focus", &wxAnyButton::SetBitmapFocus}};
  for (const auto& [name, setter] : states) {
    const wxBitmap bitmap = hasValue(group, name) ? bitmapFromOEM(*group(name)) : wxNullBitmap;
    if (bitmap.IsOk()) {
      (button->*setter)(bitmap);
      ++count;
    } else if (fallback.IsOk()) {
      (button->*setter)(fallback);
    }
  }
  return count;
}

bool setStaticBitmapFromOEM(wxStaticBitmap* control, const OEM::Value& value) {
  const wxBitmap bitmap = bitmapFromOEM(value);
  if (!bitmap.IsOk()) return false;
  control->SetBitmap(bitmap);
  return true;
}

bool applyImageOEM(wxStaticBitmap* control, const OEM::Group& group) {
  return hasValue(group, "Image") && setStaticBitmapFromOEM(control, *group("Image"));
}

bool imageListFromOEM(wxImageList* list, std::map<std::string, int>& indexes, const OEM::Group& group) {
  bool allAdded = true;
  for (auto& [name, index] : indexes) {
    index = -1;
    if (!hasValue(group, name.c_str())) {
      allAdded = false;
      continue;
    }
    const Utils::StaticVariant& data = group(name)->value();
    if (data.type() != Utils::svtBlob || data.getBlobData() == nullptr) {
      allAdded = false;
      continue;
    }
    const wxBitmap bitmap = bitmapFromOEM(*group(name));
    if (bitmap.IsOk())
      index = list->Add(bitmap);
    else
      allAdded = false;
  }
  return allAdded;
}

}  // namespace WXUtils
