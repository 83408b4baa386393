#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace Utils {

// The reduction behind readableTypeName: cuts a demangled C++ type name into
// tokens, builds a tree of its bracketed parts, removes namespace qualifiers,
// class/struct/enum keywords, calling conventions and trailing default
// template arguments (allocator, char_traits, less), shortens the standard
// string types, and prints the tree compactly. Any failure is logged and
// leaves the original text as the result. Lives for one reduction.
class CPPTypeName {
public:
  explicit CPPTypeName(const std::string& demangledName);
  CPPTypeName(const CPPTypeName&) = delete;
  CPPTypeName& operator=(const CPPTypeName&) = delete;
  ~CPPTypeName();

  const std::string& reducedName() const { return FReducedName; }
  void log(Log::ObjectLogger& logger) const;

  enum ECharType : int {
    ctName = 0,
    ctBlank = 1,
    ctBackquote = 2,
    ctApostrophe = 3,
    ctOpenParen = 4,
    ctCloseParen = 5,
    ctOpenAngle = 6,
    ctCloseAngle = 7,
    ctOpenSquare = 8,
    ctCloseSquare = 9,
    ctComma = 10,
    ctAmpersand = 11,
    ctAsterisk = 12,
    ctColon = 13,
  };

  enum ETokenType : int {
    ttCallingConvention = 0,
    ttTypeKeyword = 1,
    ttCVQualifier = 2,
    ttName = 3,
    ttQuotedName = 4,
    ttComma = 5,
    ttAmpersand = 6,
    ttAsterisk = 7,
    ttScope = 8,
    ttOpenBracket = 9,
    ttCloseBracket = 10,
    ttNone = 11,
  };

  struct TypeToken {
    ETokenType kind = ttNone;
    std::string text;
  };

  // Brackets nested deeper than this make the reduction fail (the demangled
  // text is shown instead).
  static constexpr int kMaxDepth = 64;

  struct ParseNode;

private:

  [[nodiscard]] bool buildTokenList();
  void closeCurrentToken();
  [[nodiscard]] bool recursiveBuildParseNode(ParseNode& node, std::size_t& position, int depth);
  static bool isMatchedOpenClose(const std::string& open, const std::string& close);

  std::string FOriginalName;
  std::string FCurrentTokenValue;
  std::string FReducedName;
  std::vector<TypeToken> FTokens;
  std::unique_ptr<ParseNode> FRoot;
};

}  // namespace Utils
