#pragma once

#include "Translation/Token.h"

#include <memory>
#include <string>

namespace Translation {

class Translation;
class VariableSet;

// One string of a translation: its identifier, its raw text as read, and the
// token tree parsed from it (owned).
class TranslationEntry {
public:
  TranslationEntry(Translation& owner, std::string id, std::unique_ptr<Token> root, std::string rawdata)
      : FOwner(&owner), FID(std::move(id)), FRoot(std::move(root)), FRawData(std::move(rawdata)) {}

  const std::string& id() const { return FID; }
  const std::string& rawdata() const { return FRawData; }
  Translation& owner() const { return *FOwner; }
  const Token& root() const { return *FRoot; }
  const std::string& evaluate(const VariableSet& vars) const { return FRoot->evaluate(vars); }

private:
  Translation* FOwner;
  std::string FID;
  std::unique_ptr<Token> FRoot;
  std::string FRawData;
};

}  // namespace Translation
