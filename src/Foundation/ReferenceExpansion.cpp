#include "Foundation/ReferenceExpansion.h"

#include <vector>

namespace Utils {

namespace {

// Translation texts come from files: nesting is bounded so a hostile text
// cannot exhaust the stack.
constexpr int kMaxDepth = 64;

// The kind opened by c when that kind is enabled, else 0.
int openedKind(char c, int brackets) {
  const int kind = c == '(' ? rbRound : c == '[' ? rbSquare : c == '{' ? rbCurly : 0;
  return kind & brackets;
}

char closerOf(int kind) { return kind == rbRound ? ')' : kind == rbSquare ? ']' : '}'; }

bool opensReference(const std::string& text, std::size_t i, int brackets) {
  return text[i] == '$' && i + 1 < text.size() && openedKind(text[i + 1], brackets) != 0;
}

// Index of the bracket that closes the reference whose name starts at from;
// the text's size when it is never closed. Nested references are skipped whole.
std::size_t closingBracket(const std::string& text, std::size_t from, int kind, int brackets) {
  std::vector<char> closers{closerOf(kind)};
  for (std::size_t j = from; j < text.size(); ++j) {
    if (opensReference(text, j, brackets)) {
      closers.push_back(closerOf(openedKind(text[j + 1], brackets)));
      ++j;
    } else if (text[j] == closers.back()) {
      closers.pop_back();
      if (closers.empty()) return j;
    }
  }
  return text.size();
}

std::string expand(const std::string& text, const ReferenceResolver& resolver, int brackets, int depth) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!opensReference(text, i, brackets)) {
      out.push_back(text[i++]);
      continue;
    }
    const int kind = openedKind(text[i + 1], brackets);
    const std::size_t close = closingBracket(text, i + 2, kind, brackets);
    const std::string rawName = text.substr(i + 2, close - (i + 2));
    const std::string name = depth < kMaxDepth ? expand(rawName, resolver, brackets, depth + 1) : rawName;
    const char* value = resolver ? resolver(static_cast<EReferenceBracket>(kind), name) : nullptr;
    if (value != nullptr) {
      out += value;
    } else {
      out += "<UNDEF:";
      out += name;
      out += ">";
    }
    i = close + 1;
  }
  return out;
}

}  // namespace

std::string expandReferences(const std::string& text, const ReferenceResolver& resolver, int brackets) {
  return expand(text, resolver, brackets, 0);
}

}  // namespace Utils
