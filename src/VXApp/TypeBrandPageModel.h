#pragma once

#include <memory>
#include <string>

namespace Image {
class ImageData;
}

namespace VXApp {

class BrandDefinition;

// The brands' pictures, by brand name, as the brand list rows and the Review
// page show them. The application controller implements it. GUI thread only.
class BrandPictures {
 public:
  // The OEM picture of a known brand; an empty picture otherwise.
  virtual std::shared_ptr<const Image::ImageData> brandImage(const std::string& name) const = 0;

 protected:
  ~BrandPictures() = default;
};

// What the Type and brand page shows and changes: the categories, the
// fragmented-files switch, and the brand chosen from the list. The
// application controller implements it. GUI thread only.
class TypeBrandPageModel : public virtual BrandPictures {
 public:
  virtual bool isCategoryEnabled(int category) const = 0;
  virtual void setCategoryEnabled(int category, bool on) = 0;
  virtual bool anyCategoryEnabled() const = 0;
  virtual bool isFragmentedEnabled() const = 0;
  virtual void setFragmentedEnabled(bool on) = 0;
  virtual int brandCount() const = 0;
  // Out of range raises std::out_of_range.
  virtual BrandDefinition* brand(int index) const = 0;
  // Clears a stored name that no brand has any more.
  virtual std::string selectedBrandName() = 0;
  virtual void setSelectedBrand(const std::string& name) = 0;

 protected:
  ~TypeBrandPageModel() = default;
};

}  // namespace VXApp
