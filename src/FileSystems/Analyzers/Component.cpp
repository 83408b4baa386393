#include "FileSystems/Analyzers/Component.h"

#include <ostream>
#include <stdexcept>

namespace FileSystems {

Component::~Component() = default;

void Component::addRelatedComponent(std::unique_ptr<Component> component) {
  FRelated.push_back(std::move(component));
}

std::unique_ptr<Component> Component::detachRelatedComponent(unsigned index) {
  if (index >= FRelated.size()) throw std::out_of_range("Component::detachRelatedComponent");
  std::unique_ptr<Component> detached = std::move(FRelated[index]);
  FRelated.erase(FRelated.begin() + index);
  return detached;
}

void Component::setSingleSector(std::uint64_t sector) {
  // The last sector of the 64-bit space has no end: keep it empty rather than wrap.
  FSectorRange = sector == ~std::uint64_t{0} ? Utils::Extent() : Utils::Extent(sector, sector + 1);
}

std::ostream& operator<<(std::ostream& stream, const Component& component) {
  component.print(stream);
  return stream;
}

}  // namespace FileSystems
