#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Translation {

class VariableSet;

// What a token's evaluation asks of the translation that holds it (see
// Translation, which is the one owner).
class TokenOwner {
public:
  // A string of the owner's ring; it stays valid for the next many calls.
  virtual std::string& getStringFromPool() = 0;
  virtual const std::string& runCode(const std::string& code, const VariableSet& vars) = 0;
  virtual const std::string& expand(const std::string& id, const VariableSet& vars) = 0;
  // The manager's variables, read where the call's own lack a name.
  virtual const VariableSet& globalVariables() const = 0;

protected:
  ~TokenOwner() = default;
};

// The parsed form of a translated string. The token language: $(name) is a
// variable, ${code} Lua code, $[identifier] another string; a placeholder's
// content is token text itself, so placeholders nest. A dollar sign not
// followed by one of "({[" and any closing character outside its placeholder
// are plain text; there is no escape character.
//
// A tree is built once when its entry is loaded, never changed, and owned by
// its entry; `owner` (the translation holding it) must outlive every
// evaluation. `evaluate` answers a reference into the token, a variable set,
// a fixed text or a string of the manager's result ring: callers copy what
// they keep.
class Token {
public:
  enum EKind : std::int32_t {
    tkLiteral = 0,
    tkContainer = 1,
    tkVariable = 2,
    tkCode = 3,
    tkStringID = 4,
  };

  // Placeholders nested deeper than this make the text invalid; real strings
  // nest two or three levels.
  static constexpr int maxNesting = 64;

  virtual ~Token() = default;
  Token(const Token&) = delete;
  Token& operator=(const Token&) = delete;

  virtual const std::string& evaluate(const VariableSet& vars) const = 0;

  EKind kind() const { return FKind; }
  TokenOwner& owner() const { return *FOwner; }

  // Parses NUL-terminated text up to `terminator` (NUL at the top level;
  // ")", "}" or "]" inside a placeholder) and sets `end` to that terminator.
  // Null, with `end` null, when a placeholder is not closed.
  static std::unique_ptr<Token> parse(TokenOwner& owner, const char* text, char terminator, const char*& end);

protected:
  Token(EKind kind, TokenOwner& owner) : FKind(kind), FOwner(&owner) {}

private:
  static std::unique_ptr<Token> parseLevel(TokenOwner& owner, const char* text, char terminator, const char*& end,
                                           int depth);

  EKind FKind;
  TokenOwner* FOwner;
};

class TokenLiteral : public Token {
public:
  TokenLiteral(TokenOwner& owner, std::string text) : Token(tkLiteral, owner), FText(std::move(text)) {}
  const std::string& evaluate(const VariableSet& vars) const override;
  const std::string& text() const { return FText; }

private:
  std::string FText;
};

class TokenContainer : public Token {
public:
  TokenContainer(TokenOwner& owner, std::vector<std::unique_ptr<Token>> items)
      : Token(tkContainer, owner), FItems(std::move(items)) {}
  const std::string& evaluate(const VariableSet& vars) const override;
  const std::vector<std::unique_ptr<Token>>& items() const { return FItems; }

private:
  std::vector<std::unique_ptr<Token>> FItems;
};

// Base of the three placeholders: one child yields the name, code or
// identifier.
class TokenWithChild : public Token {
public:
  const Token& child() const { return *FChild; }

protected:
  TokenWithChild(EKind kind, TokenOwner& owner, std::unique_ptr<Token> child)
      : Token(kind, owner), FChild(std::move(child)) {}

  std::unique_ptr<Token> FChild;
};

// The caller's variable, else the global one, else "[UDV:" name "]".
class TokenVariable : public TokenWithChild {
public:
  TokenVariable(TokenOwner& owner, std::unique_ptr<Token> child) : TokenWithChild(tkVariable, owner, std::move(child)) {}
  const std::string& evaluate(const VariableSet& vars) const override;
};

// Runs Lua code through the owner. Only the placeholder's own literal text is
// code: the value of a variable, string reference or nested code inside it
// enters the code as a string literal, so outside text never becomes code.
class TokenCode : public TokenWithChild {
public:
  TokenCode(TokenOwner& owner, std::unique_ptr<Token> child) : TokenWithChild(tkCode, owner, std::move(child)) {}
  const std::string& evaluate(const VariableSet& vars) const override;
  // The Lua text the placeholder runs with these variables.
  std::string codeText(const VariableSet& vars) const;
};

// Another string of the owner, expanded with the same variables.
class TokenStringID : public TokenWithChild {
public:
  TokenStringID(TokenOwner& owner, std::unique_ptr<Token> child)
      : TokenWithChild(tkStringID, owner, std::move(child)) {}
  const std::string& evaluate(const VariableSet& vars) const override;
};

}  // namespace Translation
