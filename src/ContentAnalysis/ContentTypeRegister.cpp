#include "ContentAnalysis/ContentTypeRegister.h"

#include "ContentAnalysis/ContentRecognizer.h"
#include "ContentAnalysis/ContentTypeDefinition.h"
#include "ContentAnalysis/ContentTypeImpl.h"
#include "FileInfo/FileTypes.h"
#include "Foundation/Log.h"


namespace ContentRecognition {

void ContentTypeRegister::add(const ContentTypeDefinition* definition, CreateFunction create,
                              const char* className, ConstantRunRefusal refusesConstantRun) {
  FRegistrations.push_back(
      CTRegistration{definition, create, className != nullptr ? className : "", refusesConstantRun});
}

const ContentTypeDefinition* ContentTypeRegister::contentTypeDefinition(std::uint32_t index) const {
  return FRegistrations.at(index).Definition;
}

std::shared_ptr<ContentRecognizer> ContentTypeRegister::createRecognizer(ContentTypeImpl* type, std::uint32_t index,
                                                                         Utils::DataView* view) const {
  std::shared_ptr<ContentRecognizer> recognizer(FRegistrations.at(index).Create(view));
  if (recognizer && type != nullptr) type->applyOptions(recognizer.get());
  return recognizer;
}

std::map<std::string, std::string> ContentTypeRegister::listAll() const {
  std::map<std::string, std::string> texts;
  for (const CTRegistration& registration : FRegistrations) {
    const ContentTypeDefinition& definition = *registration.Definition;
    for (std::size_t i = 0; i < fileTypeCount(definition); ++i) {
      const FileInf::FileTypeInfo& info = FileInf::getFileTypeInfo(definition.FileTypes[i]);
      std::string text;
      text.append(info.name).append(";");
      text.append(info.extension).append(";");
      text.append(FileInf::fileCategoryName(static_cast<FileInf::EFileCategory>(info.category))).append(";");
      text.append(info.description).append(";");
      text.append(registration.ClassName).append(";");
      text.append(definition.Name).append(";");
      text.append(std::to_string(definition.MinAllowedSize)).append(";");
      text.append(std::to_string(definition.MaxAllowedSize));
      texts.emplace(info.name, std::move(text));
    }
  }
  LOG_DEBUG << "File Type ID;Extension;Category;Name;Content Handler ID;Content Handler Name;MinSize;MaxSize";
  for (const auto& entry : texts) LOG_DEBUG << entry.second;
  return texts;
}

void ContentTypeRegister::log(Log::ObjectLogger&) const {}

}  // namespace ContentRecognition
