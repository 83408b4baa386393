#include "Foundation/CPPTypeName.h"

#include "Foundation/Log.h"

#include <array>
#include <utility>

namespace Utils {

struct CPPTypeName::ParseNode {
  bool group = false;
  TypeToken open;   // a leaf's token, or the bracket that opened a group
  TypeToken close;  // the bracket that closed a group
  std::vector<std::unique_ptr<ParseNode>> children;
};

namespace {


CPPTypeName::ECharType charType(char c) {
  switch (c) {
    case ' ': return CPPTypeName::ctBlank;
    case '`': return CPPTypeName::ctBackquote;
    case '\'': return CPPTypeName::ctApostrophe;
    case '(': return CPPTypeName::ctOpenParen;
    case ')': return CPPTypeName::ctCloseParen;
    case '<': return CPPTypeName::ctOpenAngle;
    case '>': return CPPTypeName::ctCloseAngle;
    case '[': return CPPTypeName::ctOpenSquare;
    case ']': return CPPTypeName::ctCloseSquare;
    case ',': return CPPTypeName::ctComma;
    case '&': return CPPTypeName::ctAmpersand;
    case '*': return CPPTypeName::ctAsterisk;
    case ':': return CPPTypeName::ctColon;
    default: return CPPTypeName::ctName;
  }
}

const std::array<const char*, 3>& defaultArgumentNames() {
  static const std::array<const char*, 3> names = {"allocator", "char_traits", "less"};
  return names;
}

struct ShortName {
  const char* name;
  const char* argument;
  const char* shortName;
};

const std::array<ShortName, 4>& shortNames() {
  static const std::array<ShortName, 4> names = {{
      {"basic_string", "<char>", "string"},
      {"basic_string", "<wchar_t>", "wstring"},
      {"basic_stringstream", "<char>", "stringstream"},
      {"basic_stringstream", "<wchar_t>", "wstringstream"},
  }};
  return names;
}

bool isDefaultArgumentName(const std::string& text) {
  for (const char* name : defaultArgumentNames()) {
    if (text == name) return true;
  }
  return false;
}

bool isWordToken(const CPPTypeName::ParseNode& node) {
  if (node.group) return false;
  switch (node.open.kind) {
    case CPPTypeName::ttCallingConvention:
    case CPPTypeName::ttCVQualifier:
    case CPPTypeName::ttName:
    case CPPTypeName::ttQuotedName:
    case CPPTypeName::ttAmpersand:
      return true;
    default:
      return false;
  }
}

std::string printNode(const CPPTypeName::ParseNode& node) {
  if (!node.group) return node.open.text;
  std::string text = node.open.text;
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    if (i > 0 && isWordToken(*node.children[i - 1]) && isWordToken(*node.children[i])) text += ' ';
    text += printNode(*node.children[i]);
  }
  return text + node.close.text;
}

// a::b::c -> c; keywords and calling conventions go. A qualifier that follows
// a group (Outer<int>::Inner) stays.
void removeQualifiers(CPPTypeName::ParseNode& node) {
  auto& children = node.children;
  std::size_t i = 0;
  while (i < children.size()) {
    const CPPTypeName::ParseNode& child = *children[i];
    const CPPTypeName::ETokenType kind = child.open.kind;
    if (child.group) {
      removeQualifiers(*children[i]);
      ++i;
    } else if (kind == CPPTypeName::ttCallingConvention || kind == CPPTypeName::ttTypeKeyword) {
      children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
    } else if ((kind == CPPTypeName::ttName || kind == CPPTypeName::ttQuotedName) && i + 1 < children.size() &&
               children[i + 1]->open.kind == CPPTypeName::ttScope) {
      children.erase(children.begin() + static_cast<std::ptrdiff_t>(i),
                     children.begin() + static_cast<std::ptrdiff_t>(i + 2));
    } else {
      ++i;
    }
  }
}

void reduceNode(CPPTypeName::ParseNode& node) {
  auto& children = node.children;
  for (auto& child : children) {
    if (child->group) reduceNode(*child);
  }

  // Trailing default template arguments; the first argument always stays.
  if (node.open.text == "<" && children.size() > 1) {
    std::size_t n = children.size();
    while (n > 3) {
      const CPPTypeName::ParseNode& comma = *children[n - 3];
      const CPPTypeName::ParseNode& name = *children[n - 2];
      if (comma.open.text != "," || !isDefaultArgumentName(name.open.text)) break;
      children.erase(children.begin() + static_cast<std::ptrdiff_t>(n - 3),
                     children.begin() + static_cast<std::ptrdiff_t>(n));
      n -= 3;
    }
  }

  if (children.size() > 1) {
    for (std::ptrdiff_t k = static_cast<std::ptrdiff_t>(children.size()) - 2; k >= 0;) {
      CPPTypeName::ParseNode& name = *children[static_cast<std::size_t>(k)];
      bool replaced = false;
      if (!name.group) {
        const std::string arguments = printNode(*children[static_cast<std::size_t>(k) + 1]);
        for (const ShortName& entry : shortNames()) {
          if (name.open.text == entry.name && arguments == entry.argument) {
            name.open.text = entry.shortName;
            children.erase(children.begin() + k + 1);
            replaced = true;
            break;
          }
        }
      }
      k -= replaced ? 2 : 1;
    }
  }
}

}  // namespace

CPPTypeName::CPPTypeName(const std::string& demangledName)
    : FOriginalName(demangledName), FRoot(std::make_unique<ParseNode>()) {
  bool built = buildTokenList();
  if (built) {
    FRoot->group = true;
    std::size_t position = 0;
    built = recursiveBuildParseNode(*FRoot, position, 0) && position == FTokens.size();
  }
  if (built) {
    removeQualifiers(*FRoot);
    reduceNode(*FRoot);
    FReducedName = printNode(*FRoot);
  } else {
    FReducedName = FOriginalName;
  }
}

CPPTypeName::~CPPTypeName() = default;

void CPPTypeName::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FOriginalName", FOriginalName);
  Log::logField(logger, "FCurrentTokenValue", FCurrentTokenValue);
  Log::logField(logger, "FReducedName", FReducedName);
}

bool CPPTypeName::buildTokenList() {
  enum { outside = 0, inToken = 1, inQuote = 2 } state = outside;
  int quoteDepth = 0;
  const std::size_t length = FOriginalName.size();
  // One blank past the end closes a token still open there.
  for (std::size_t i = 0; i <= length; ++i) {
    const char c = i < length ? FOriginalName[i] : ' ';
    const ECharType type = charType(c);
    switch (type) {
      case ctName:
        if (state == outside) state = inToken;
        FCurrentTokenValue += c;
        break;
      case ctBlank:
        if (state == inQuote) {
          FCurrentTokenValue += c;
        } else if (state == inToken) {
          closeCurrentToken();
          state = outside;
        }
        break;
      case ctBackquote:
        if (state == inQuote) {
          ++quoteDepth;
        } else if (state == outside) {
          FCurrentTokenValue += c;
          state = inQuote;
          quoteDepth = 1;
        } else {
          FCurrentTokenValue += c;
        }
        break;
      case ctApostrophe:
        if (state == inQuote) {
          if (--quoteDepth == 0) {
            FCurrentTokenValue += c;
            closeCurrentToken();
            state = outside;
          }
        } else {
          LOG_ERROR << "Unexpected quote close at " << i;
          return false;
        }
        break;
      case ctColon:
        if (state == inQuote) {
          FCurrentTokenValue += c;
          break;
        }
        if (state == inToken) closeCurrentToken();
        if (i + 1 == length) {
          LOG_ERROR << "Ends with single colon";
          return false;
        }
        if (FOriginalName[i + 1] != ':') {
          LOG_ERROR << "Single colon at " << i;
          return false;
        }
        FCurrentTokenValue = "::";
        closeCurrentToken();
        ++i;
        state = outside;
        break;
      default:  // brackets, comma, ampersand, asterisk: tokens of their own
        if (state == inQuote) {
          FCurrentTokenValue += c;
          break;
        }
        if (state == inToken) closeCurrentToken();
        FCurrentTokenValue += c;
        closeCurrentToken();
        state = outside;
        break;
    }
  }
  // A quoted phrase never closed stays in FCurrentTokenValue and is dropped.
  return true;
}

void CPPTypeName::closeCurrentToken() {
  if (FCurrentTokenValue.empty()) return;
  TypeToken token;
  token.text = FCurrentTokenValue;
  const ECharType type = charType(FCurrentTokenValue[0]);
  switch (type) {
    case ctName:
      if (token.text == "__cdecl") token.kind = ttCallingConvention;
      else if (token.text == "class" || token.text == "struct" || token.text == "enum") token.kind = ttTypeKeyword;
      else if (token.text == "const" || token.text == "volatile") token.kind = ttCVQualifier;
      else token.kind = ttName;
      break;
    case ctBackquote: token.kind = ttQuotedName; break;
    case ctOpenParen:
    case ctOpenAngle:
    case ctOpenSquare: token.kind = ttOpenBracket; break;
    case ctCloseParen:
    case ctCloseAngle:
    case ctCloseSquare: token.kind = ttCloseBracket; break;
    case ctComma: token.kind = ttComma; break;
    case ctAmpersand: token.kind = ttAmpersand; break;
    case ctAsterisk: token.kind = ttAsterisk; break;
    case ctColon: token.kind = ttScope; break;
    case ctBlank:
    case ctApostrophe:
      LOG_ERROR << "Token '" << token.text << "' starts with unexpected character type " << static_cast<int>(type);
      break;
  }
  if (token.kind != ttCallingConvention && token.kind != ttTypeKeyword) FTokens.push_back(std::move(token));
  FCurrentTokenValue.clear();
}

bool CPPTypeName::recursiveBuildParseNode(ParseNode& node, std::size_t& position, int depth) {
  if (depth > kMaxDepth) {
    LOG_ERROR << "Nested deeper than " << kMaxDepth << " at token " << position;
    return false;
  }
  while (position < FTokens.size()) {
    const TypeToken& token = FTokens[position];
    if (token.kind == ttOpenBracket) {
      auto child = std::make_unique<ParseNode>();
      child->group = true;
      child->open = token;
      ++position;
      if (!recursiveBuildParseNode(*child, position, depth + 1)) return false;
      if (position >= FTokens.size()) return false;  // bracket never closed
      child->close = FTokens[position];
      node.children.push_back(std::move(child));
      ++position;
    } else if (token.kind == ttCloseBracket) {
      if (isMatchedOpenClose(node.open.text, token.text)) return true;
      LOG_ERROR << "Unexpected close " << token.text << " for open " << node.open.text;
      return false;
    } else {
      auto leaf = std::make_unique<ParseNode>();
      leaf->open = token;
      node.children.push_back(std::move(leaf));
      ++position;
    }
  }
  return true;
}

bool CPPTypeName::isMatchedOpenClose(const std::string& open, const std::string& close) {
  const ECharType openType = open.empty() ? ctName : charType(open[0]);
  const ECharType closeType = close.empty() ? ctName : charType(close[0]);
  ECharType expected;
  switch (openType) {
    case ctBackquote: expected = ctApostrophe; break;
    case ctOpenParen: expected = ctCloseParen; break;
    case ctOpenAngle: expected = ctCloseAngle; break;
    case ctOpenSquare: expected = ctCloseSquare; break;
    default:
      LOGG_ERROR << open << " is not an open token";
      return false;
  }
  return closeType == expected;
}

}  // namespace Utils
