#pragma once

#include "XML/Node.h"

#include <memory>
#include <string>

class TiXmlDocument;

namespace Files {
class File;
}

namespace XML {

// One XML document in memory (TinyXML's document model). Loading replaces
// the whole content; a document that fails to load is left empty and keeps
// the parser's message in errorText(). Malformed or cut-short input gives
// false, never an exception. Owns every node its handles point to. One
// thread at a time.
class Document {
public:
  // Encodings as TinyXML numbers them.
  static constexpr int encodingDetect = 0;
  static constexpr int encodingUTF8 = 1;
  static constexpr int encodingLegacy = 2;

  // Deeper element nesting is refused before parsing: the library walks a
  // tree recursively, and no document of ours nests more than a few levels.
  static constexpr int maxNesting = 256;

  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Reads and parses the whole file. Line ends CR LF and CR are read as LF,
  // as the library's own file reader does.
  [[nodiscard]] bool loadFile(const std::string& fileName, int encoding = encodingDetect);
  // The same for a file the caller has opened; read from its first byte.
  [[nodiscard]] bool loadFile(Files::File& file, int encoding = encodingDetect);
  [[nodiscard]] bool parse(const std::string& text, int encoding = encodingDetect);

  // Writes the document in the library's layout; false when the file could
  // not be created or written completely.
  [[nodiscard]] bool saveFile(const std::string& fileName) const;
  // Writes at the open file's current position.
  [[nodiscard]] bool saveFile(Files::File& file) const;
  std::string toText() const;

  // Appends an XML declaration (version, encoding, standalone) node.
  void addDeclaration(const std::string& version, const std::string& encoding, const std::string& standalone);
  // The first element at the top of the document, none when there is none.
  Element rootElement() const;
  // Appends a top-level element and returns it.
  Element insertEndChild(const std::string& name);
  Node node() const;
  void clear();

  const std::string& errorText() const { return FErrorText; }

private:
  [[nodiscard]] bool parseBuffer(std::string& text, int encoding);

  std::unique_ptr<TiXmlDocument> FDocument;
  std::string FErrorText;
};

}  // namespace XML
