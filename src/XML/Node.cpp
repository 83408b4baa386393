#include "XML/Node.h"

#include <tinyxml.h>

#include <cstdlib>

namespace XML {

namespace {
const std::string kEmpty;
}  // namespace

Element Node::firstChildElement() const {
  return Element(FNode ? FNode->FirstChildElement() : nullptr);
}

Element Node::firstChildElement(const std::string& name) const {
  if (name.empty()) return firstChildElement();
  return Element(FNode ? FNode->FirstChildElement(name.c_str()) : nullptr);
}

Element Node::nextSiblingElement() const {
  return Element(FNode ? FNode->NextSiblingElement() : nullptr);
}

Element Node::nextSiblingElement(const std::string& name) const {
  if (name.empty()) return nextSiblingElement();
  return Element(FNode ? FNode->NextSiblingElement(name.c_str()) : nullptr);
}

const std::string& Node::valueStr() const { return FNode ? FNode->ValueTStr() : kEmpty; }

Element Node::insertEndChild(const std::string& name) {
  if (!FNode) return Element();
  TiXmlElement element(name);
  TiXmlNode* inserted = FNode->InsertEndChild(element);
  return Element(inserted ? inserted->ToElement() : nullptr);
}

void Node::clear() {
  if (FNode) FNode->Clear();
}

Element::Element(TiXmlElement* element) : Node(element) {}

TiXmlElement* Element::tinyElement() const { return FNode ? FNode->ToElement() : nullptr; }

void Element::setValue(const std::string& name) {
  if (FNode) FNode->SetValue(name);
}

const char* Element::attribute(const std::string& name) const {
  const TiXmlElement* element = tinyElement();
  return element ? element->Attribute(name.c_str()) : nullptr;
}

int Element::attributeInt(const std::string& name) const {
  const char* text = attribute(name);
  return text ? std::atoi(text) : 0;
}

double Element::attributeDouble(const std::string& name) const {
  const char* text = attribute(name);
  return text ? std::atof(text) : 0.0;
}

void Element::setAttribute(const std::string& name, const std::string& value) {
  if (TiXmlElement* element = tinyElement()) element->SetAttribute(name, value);
}

void Element::setAttribute(const std::string& name, int value) {
  if (TiXmlElement* element = tinyElement()) element->SetAttribute(name.c_str(), value);
}

void Element::removeAttribute(const std::string& name) {
  if (TiXmlElement* element = tinyElement()) element->RemoveAttribute(name);
}

void Element::removeAllAttributes() {
  TiXmlElement* element = tinyElement();
  if (!element) return;
  while (const TiXmlAttribute* first = element->FirstAttribute()) {
    const std::string name = first->NameTStr();
    element->RemoveAttribute(name);
  }
}

}  // namespace XML
