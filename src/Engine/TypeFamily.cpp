#include "Engine/TypeFamily.h"

#include "Engine/FileTypeFunctions.h"

#include <array>
#include <initializer_list>
#include <unordered_map>

namespace VX {

namespace {

struct Family {
  std::string_view name;
  std::initializer_list<std::string_view> members;
};

// Extensions that name one kind of data, as cameras, phones and office
// programs write them; the first of each row names the family. TIFF-based
// camera raw formats are TIFF to a content scan that does not know the
// maker's variant, MP4 and its relatives are QuickTime, Office files are OLE
// or ZIP containers. HEIF and AVIF pictures have types of their own, apart
// from the movies, and so do Matroska and WebM.
const std::array<Family, 18> kFamilies = {{
    {"jpg", {"jpg", "jpeg", "jpe", "jfif", "jfi", "thm", "mpo"}},
    {"tif", {"tif", "tiff", "dng", "cr2", "nef", "nrw", "arw", "sr2", "srf", "pef", "orf", "rw2", "erf", "kdc",
             "dcr", "3fr", "mos", "mef", "iiq", "fff", "raw"}},
    {"mov", {"mov", "qt", "mp4", "m4v", "3gp", "3g2", "3gpp", "m4a", "m4b", "m4p", "f4v", "f4p", "f4a", "f4b",
             "mqv", "lrv", "cr3", "crm"}},
    {"heic", {"heic", "heif", "hif", "avif", "heics", "avifs"}},
    {"mkv", {"mkv", "webm", "mka", "mk3d"}},
    {"mpg", {"mpg", "mpeg", "mpe", "m1v", "m2v", "m2p", "mpv", "vob", "mod", "tod"}},
    {"mts", {"mts", "m2ts", "m2t", "ts", "tsv"}},
    {"riff", {"riff", "avi", "wav", "rmi", "ani", "webp", "dls", "qcp"}},
    {"asf", {"asf", "wma", "wmv"}},
    {"ole", {"ole", "doc", "dot", "xls", "xlt", "ppt", "pps", "pot", "pub", "msg", "vsd"}},
    {"zip", {"zip", "docx", "docm", "dotx", "xlsx", "xlsm", "pptx", "ppsx", "jar", "odt", "ods", "odp", "odg",
             "epub", "apk", "sxc", "sxw", "kmz"}},
    {"aif", {"aif", "aiff", "aifc"}},
    {"mid", {"mid", "midi"}},
    {"jp2", {"jp2", "j2k", "jpf", "jpx", "jpm", "mj2", "mjp"}},
    {"ogg", {"ogg", "oga", "ogv", "opus", "spx"}},
    {"mp3", {"mp3", "mp2", "mpa"}},
    {"rm", {"rm", "rmvb", "ra", "ram"}},
    {"html", {"html", "htm"}},
}};

// Each member's family, built once: every named file asks twice, and a walk
// over the rows compared its extension with up to 170 members.
const std::unordered_map<std::string_view, std::string_view>& familyOfMember() {
  static const auto index = [] {
    std::unordered_map<std::string_view, std::string_view> built;
    for (const Family& family : kFamilies)
      for (std::string_view member : family.members) built.emplace(member, family.name);
    return built;
  }();
  return index;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string nameExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = lower(c);
  return extension;
}

std::string typeFamily(std::string_view extension) {
  const auto& index = familyOfMember();
  const auto found = index.find(extension);
  return std::string(found != index.end() ? found->second : extension);
}

std::string fileTypeFamily(EFileType type) {
  const char* extension = fileTypeExtension(type);
  return extension != nullptr ? typeFamily(std::string_view(extension)) : std::string();
}

}  // namespace VX
