#pragma once

#include <string>

class TiXmlNode;
class TiXmlElement;

namespace XML {

class Element;

// A borrowed handle on one node of a `XML::Document`: cheap to copy, false
// when it stands for "none" (the end of a walk, a missing root). It stays
// valid while the node is in its document; the document owns every node.
// One thread at a time, like the document.
class Node {
public:
  Node() = default;
  explicit Node(TiXmlNode* node) : FNode(node) {}

  explicit operator bool() const { return FNode != nullptr; }
  bool operator==(const Node& other) const { return FNode == other.FNode; }

  // Walks over child and sibling elements, skipping text, comments and
  // declarations; an empty name matches every element. None at the end.
  Element firstChildElement() const;
  Element firstChildElement(const std::string& name) const;
  Element nextSiblingElement() const;
  Element nextSiblingElement(const std::string& name) const;

  // An element's name, a text node's text; empty for a null handle.
  const std::string& valueStr() const;

  // Appends a new element of that name as the last child and returns it (the
  // library's insert-end-child of an element built from the name).
  Element insertEndChild(const std::string& name);
  // Removes and deletes every child node.
  void clear();

  TiXmlNode* tinyNode() const { return FNode; }

protected:
  TiXmlNode* FNode = nullptr;
};

// A handle on an element node, with its attributes.
class Element : public Node {
public:
  Element() = default;
  explicit Element(TiXmlElement* element);

  // Renames the element.
  void setValue(const std::string& name);

  // The attribute's text, or null when the element has no such attribute.
  const char* attribute(const std::string& name) const;
  bool hasAttribute(const std::string& name) const { return attribute(name) != nullptr; }
  // The value read like atoi / atof; 0 when the attribute is missing.
  int attributeInt(const std::string& name) const;
  double attributeDouble(const std::string& name) const;

  // Setting a name twice keeps one attribute with the last value. Integers
  // are written in decimal ("%d").
  void setAttribute(const std::string& name, const std::string& value);
  void setAttribute(const std::string& name, int value);
  void removeAttribute(const std::string& name);
  void removeAllAttributes();

  TiXmlElement* tinyElement() const;
};

}  // namespace XML
