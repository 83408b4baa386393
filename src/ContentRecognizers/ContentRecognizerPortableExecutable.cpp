#include "ContentRecognizers/ContentRecognizerPortableExecutable.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Executables/PortableExecutableParser.h"
#include "Foundation/ByteOrder.h"

namespace ContentRecognition {

namespace {

constexpr std::uint32_t peSignature = 0x00004550;  // "PE\0\0"

}  // namespace

ContentRecognizerPortableExecutable::ContentRecognizerPortableExecutable(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrPortableExecutable]) {}

ContentRecognizer* ContentRecognizerPortableExecutable::create(Utils::DataView* view) {
  return new ContentRecognizerPortableExecutable(view);
}

ErrorCodes::EResult ContentRecognizerPortableExecutable::doAnalyze() {
  // "MZ" matches often by chance: look for the PE signature before a parser
  // walks a section table.
  const std::uint8_t* dos = view()->atpnothrow<std::uint8_t>(0, 64);
  if (dos == nullptr) return ErrorCodes::resOK;
  const std::uint8_t* signature = view()->atpnothrow<std::uint8_t>(Utils::loadLE32(dos + 60), 4);
  if (signature == nullptr || Utils::loadLE32(signature) != peSignature) return ErrorCodes::resOK;

  if (const auto found = measureWithParser<FileInf::PortableExecutableParser>(
          *view(), FileInf::Parser::flagMetaInfo | FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize,
          ParserAcceptance::parsedOnly))
    addRecognizedFile(found->fileType, found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
