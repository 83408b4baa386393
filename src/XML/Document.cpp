#include "XML/Document.h"

#include "Foundation/File.h"

#include <tinyxml.h>

#include <cstdint>

namespace XML {

namespace {

// The library's file reader turns CR LF and lone CR into LF before parsing;
// documents read through an open file get the same treatment.
void normalizeLineEnds(std::string& text) {
  std::size_t out = 0;
  for (std::size_t in = 0; in < text.size(); ++in) {
    if (text[in] == '\r') {
      text[out++] = '\n';
      if (in + 1 < text.size() && text[in + 1] == '\n') ++in;
    } else {
      text[out++] = text[in];
    }
  }
  text.resize(out);
}

bool readWhole(Files::File& file, std::string& text) {
  const std::int64_t size = file.size();
  if (size < 0 || !file.seekTo(0)) return false;
  text.clear();
  char buffer[65536];
  for (;;) {
    const std::uint32_t count = file.read(buffer, sizeof buffer);
    if (count == 0) return file.lastError() == 0;
    text.append(buffer, count);
  }
}

// TinyXML parses, prints and deletes a tree recursively, one call per level:
// tens of thousands of nested elements (a few hundred kilobytes of "<a>")
// overflow the stack. This light scan counts element nesting before the
// parser runs: it skips comments, CDATA sections, declarations and quoted
// attribute values, and leaves every other judgement to the parser.
bool nestingWithin(const std::string& text, int limit) {
  int depth = 0;
  std::size_t at = 0;
  const auto skipPast = [&text, &at](const char* end, std::size_t from) {
    at = text.find(end, from);
    if (at != std::string::npos) at += std::char_traits<char>::length(end);
  };
  while ((at = text.find('<', at)) != std::string::npos) {
    if (text.compare(at, 4, "<!--") == 0) {
      skipPast("-->", at + 4);
    } else if (text.compare(at, 9, "<![CDATA[") == 0) {
      skipPast("]]>", at + 9);
    } else if (at + 1 < text.size() && (text[at + 1] == '?' || text[at + 1] == '!')) {
      skipPast(">", at + 2);
    } else if (at + 1 < text.size() && text[at + 1] == '/') {
      --depth;
      at += 2;
    } else {
      char quote = 0;
      std::size_t end = at + 1;
      for (; end < text.size(); ++end) {
        const char c = text[end];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      if (end >= text.size()) return true;
      if (text[end - 1] != '/' && ++depth > limit) return false;
      at = end + 1;
    }
    if (at == std::string::npos) return true;
  }
  return true;
}

bool validEncoding(int encoding) {
  return encoding == Document::encodingDetect || encoding == Document::encodingUTF8 ||
         encoding == Document::encodingLegacy;
}

}  // namespace

Document::Document() : FDocument(std::make_unique<TiXmlDocument>()) {}

Document::~Document() = default;

bool Document::loadFile(const std::string& fileName, int encoding) {
  Files::File file(fileName);
  if (!file.open(false)) {
    clear();
    FErrorText = "Cannot open " + fileName;
    return false;
  }
  return loadFile(file, encoding);
}

bool Document::loadFile(Files::File& file, int encoding) {
  std::string text;
  if (!readWhole(file, text)) {
    clear();
    FErrorText = "Cannot read " + file.name();
    return false;
  }
  normalizeLineEnds(text);
  return parseBuffer(text, encoding);
}

bool Document::parse(const std::string& text, int encoding) {
  std::string copy = text;
  return parseBuffer(copy, encoding);
}

bool Document::parseBuffer(std::string& text, int encoding) {
  clear();
  if (!validEncoding(encoding)) {
    FErrorText = "Unknown encoding";
    return false;
  }
  if (!nestingWithin(text, maxNesting)) {
    FErrorText = "Elements nested too deeply";
    return false;
  }
  // The parser reads up to the first NUL; bytes after one are not XML. It
  // steps over a UTF-8 sequence by its lead byte's length without looking
  // for the end, so a lead byte among the last bytes would carry it past the
  // terminator: a NUL for every byte a sequence can have keeps it inside.
  text.append(4, '\0');
  FDocument->Parse(text.c_str(), nullptr, static_cast<TiXmlEncoding>(encoding));
  if (FDocument->Error()) {
    const std::string message = FDocument->ErrorDesc() ? FDocument->ErrorDesc() : "Parse error";
    clear();
    FErrorText = message;
    return false;
  }
  // A document of comments or a declaration only has nothing to read.
  if (!FDocument->RootElement()) {
    clear();
    FErrorText = "No root element";
    return false;
  }
  return true;
}

std::string Document::toText() const {
  TiXmlPrinter printer;
  FDocument->Accept(&printer);
  return printer.Str();
}

bool Document::saveFile(const std::string& fileName) const {
  Files::File file(fileName);
  if (!file.create()) return false;
  const bool written = saveFile(file);
  return file.close() && written;
}

bool Document::saveFile(Files::File& file) const {
  const std::string text = toText();
  std::size_t done = 0;
  while (done < text.size()) {
    const std::size_t left = text.size() - done;
    const std::uint32_t chunk = left > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(left);
    const std::uint32_t count = file.write(text.data() + done, chunk);
    if (count == 0) return false;
    done += count;
  }
  return file.flush();
}

void Document::addDeclaration(const std::string& version, const std::string& encoding,
                              const std::string& standalone) {
  TiXmlDeclaration declaration(version, encoding, standalone);
  FDocument->InsertEndChild(declaration);
}

Element Document::rootElement() const { return Element(FDocument->RootElement()); }

Element Document::insertEndChild(const std::string& name) { return node().insertEndChild(name); }

Node Document::node() const { return Node(FDocument.get()); }

void Document::clear() {
  FDocument->Clear();
  FDocument->ClearError();
  FErrorText.clear();
}

}  // namespace XML
