#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>
#include <string>

namespace FileInf {

// Apple QuickTake pictures ("qktk": QuickTake 100; "qktn": 150 or 200).
// Camera and picture size are always collected; the file size only when the
// flags ask for it (result 1 when it is asked for and cannot be found). Never
// sets a file type.
class QTKParser : public Parser {
 public:
  using Parser::Parser;
  ~QTKParser() override;

  std::uint32_t width() const { return FWidth; }
  std::uint32_t height() const { return FHeight; }
  const std::string& make() const { return FMake; }
  const std::string& model() const { return FModel; }

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  std::uint32_t FWidth = 0;
  std::uint32_t FHeight = 0;
  std::string FMake;
  std::string FModel;
};

}  // namespace FileInf
