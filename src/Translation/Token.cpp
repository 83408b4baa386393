#include "Translation/Token.h"

#include "Translation/Lua/LuaText.h"
#include "Translation/TranslationServices.h"
#include "Translation/VariableSet.h"

namespace Translation {

namespace {

char closingOf(char opening) {
  switch (opening) {
    case '(':
      return ')';
    case '{':
      return '}';
    case '[':
      return ']';
    default:
      return '\0';
  }
}

std::unique_ptr<Token> wrap(TokenOwner& owner, char opening, std::unique_ptr<Token> child) {
  switch (opening) {
    case '(':
      return std::make_unique<TokenVariable>(owner, std::move(child));
    case '{':
      return std::make_unique<TokenCode>(owner, std::move(child));
    default:
      return std::make_unique<TokenStringID>(owner, std::move(child));
  }
}

// Builds the text in a local string and takes one ring string only for the
// finished text: items may hand out ring strings of their own, and a string
// taken first could come round again while it is being filled.
const std::string& toPool(TokenOwner& owner, const std::string& text) {
  std::string& out = owner.getStringFromPool();
  out = text;
  return out;
}

}  // namespace

std::unique_ptr<Token> Token::parse(TokenOwner& owner, const char* text, char terminator, const char*& end) {
  return parseLevel(owner, text, terminator, end, 0);
}

std::unique_ptr<Token> Token::parseLevel(TokenOwner& owner, const char* text, char terminator, const char*& end,
                                         int depth) {
  end = nullptr;
  std::vector<std::unique_ptr<Token>> items;
  const char* pending = text;
  const char* at = text;
  const auto flushPending = [&] {
    if (at > pending) items.push_back(std::make_unique<TokenLiteral>(owner, std::string(pending, at)));
  };
  for (;;) {
    if (*at == terminator) {
      flushPending();
      end = at;
      break;
    }
    if (*at == '\0') return nullptr;  // a placeholder the text never closes
    const char closing = *at == '$' ? closingOf(at[1]) : '\0';
    if (closing == '\0') {
      ++at;
      continue;
    }
    flushPending();
    if (depth + 1 > maxNesting) return nullptr;
    const char* childEnd = nullptr;
    std::unique_ptr<Token> child = parseLevel(owner, at + 2, closing, childEnd, depth + 1);
    if (!child) return nullptr;
    items.push_back(wrap(owner, at[1], std::move(child)));
    at = childEnd + 1;
    pending = at;
  }
  if (items.empty()) return std::make_unique<TokenLiteral>(owner, std::string());
  if (items.size() == 1) return std::move(items.front());
  return std::make_unique<TokenContainer>(owner, std::move(items));
}

const std::string& TokenLiteral::evaluate(const VariableSet&) const { return FText; }

const std::string& TokenContainer::evaluate(const VariableSet& vars) const {
  std::string text;
  for (const auto& item : FItems) text += item->evaluate(vars);
  return toPool(owner(), text);
}

const std::string& TokenVariable::evaluate(const VariableSet& vars) const {
  const std::string name = child().evaluate(vars);
  if (vars.has(name)) return vars.get(name);
  const VariableSet& globals = owner().globalVariables();
  if (globals.has(name)) return globals.get(name);
  return toPool(owner(), "[UDV:" + name + "]");
}

std::string TokenCode::codeText(const VariableSet& vars) const {
  const Token& content = child();
  if (content.kind() == tkLiteral) return content.evaluate(vars);
  if (content.kind() != tkContainer) return LUA::luaStringLiteral(content.evaluate(vars));
  std::string code;
  for (const auto& item : static_cast<const TokenContainer&>(content).items()) {
    if (item->kind() == tkLiteral) {
      code += item->evaluate(vars);
    } else {
      LUA::appendLuaStringLiteral(code, item->evaluate(vars));
    }
  }
  return code;
}

const std::string& TokenCode::evaluate(const VariableSet& vars) const {
  return owner().runCode(codeText(vars), vars);
}

const std::string& TokenStringID::evaluate(const VariableSet& vars) const {
  const std::string identifier = child().evaluate(vars);
  return owner().expand(identifier, vars);
}

}  // namespace Translation
