#pragma once

#include <functional>
#include <string>

namespace Utils {

// Bracket kinds of a reference "$(name)", "$[name]", "${name}", as bits of a set.
enum EReferenceBracket : int {
  rbRound = 1,
  rbSquare = 2,
  rbCurly = 4,
};

// The replacement text of a name, or null when the name is unknown.
using ReferenceResolver = std::function<const char*(EReferenceBracket, const std::string&)>;

// Replaces every reference of an enabled kind by what the resolver gives
// ("<UNDEF:" name ">" for an unknown name). A name is expanded before it is
// resolved, so references nest ("$(a$(b))" resolves "b" first); nesting
// deeper than 64 levels is passed to the resolver unexpanded. A reference
// without its closing bracket runs to the end of the text. Calls the
// resolver on the calling thread, inner references first.
std::string expandReferences(const std::string& text, const ReferenceResolver& resolver, int brackets);

}  // namespace Utils
