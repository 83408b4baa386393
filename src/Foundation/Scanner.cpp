#include "Foundation/Scanner.h"

#include <dirent.h>
#include <sys/stat.h>

#include "Foundation/UnicodeConversion.h"

namespace Files {

namespace {

std::size_t utf8SequenceLength(unsigned char lead) {
  if (lead < 0xE0) return lead < 0x80 ? 1 : 2;
  return lead < 0xF0 ? 3 : 4;
}

// Wide text for display: every byte that does not start a legal UTF-8 sequence
// becomes U+FFFD, instead of ending the text there.
std::wstring displayName(const std::string& name) {
  std::wstring out;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = std::min(utf8SequenceLength(static_cast<unsigned char>(name[i])), name.size() - i);
    const std::string sequence = name.substr(i, length);
    const std::wstring decoded = Utils::isValidUTF8Sequence(sequence) ? Utils::utf8ToWide(sequence) : std::wstring();
    if (decoded.size() == 1) {
      out += decoded;
      i += length;
    } else {
      out += L'\uFFFD';
      ++i;
    }
  }
  return out;
}

}  // namespace

// The open directory and the entry last read, private to the scanner.
class ScannerImpl {
 public:
  explicit ScannerImpl(const std::string& path) : FPath(path) {}
  ~ScannerImpl() { closeDirectory(); }

  void open() {
    closeDirectory();
    FDirectory = ::opendir(FPath.c_str());
    step();
  }

  // Reads the next entry whose status can be read; an entry that vanished
  // between listing and lstat is passed over. At the end the stream is closed.
  void step() {
    FName.clear();
    FStatus = {};
    while (FDirectory != nullptr) {
      const dirent* entry = ::readdir(FDirectory);
      if (entry == nullptr) {
        closeDirectory();
        return;
      }
      if (::lstat((FPath + "/" + entry->d_name).c_str(), &FStatus) == 0) {
        FName = entry->d_name;
        return;
      }
      FStatus = {};
    }
  }

  const std::string& name() const { return FName; }
  mode_t type() const { return FStatus.st_mode & S_IFMT; }

 private:
  void closeDirectory() {
    if (FDirectory != nullptr) ::closedir(FDirectory);
    FDirectory = nullptr;
  }

  std::string FPath;
  DIR* FDirectory = nullptr;
  std::string FName;
  struct stat FStatus {};
};

Scanner::Scanner(const std::string& directory)
    : FCursor(std::make_unique<ScannerImpl>(directory)), FPath(directory) {
  if (!FPath.empty() && FPath.back() != '/') FPath += '/';
  FDirectory = displayName(FPath);
  FCursor->open();
  publish();
}

Scanner::Scanner(const std::wstring& directory) : Scanner(Utils::wideToUtf8(directory)) {}

Scanner::~Scanner() = default;

void Scanner::next() {
  if (isAtEnd()) return;
  FCursor->step();
  publish();
}

void Scanner::publish() {
  FName = FCursor->name();
  FCurrentName = displayName(FName);
  FIsDirectory = !FName.empty() && FCursor->type() == S_IFDIR;
  FIsRegularFile = !FName.empty() && (FCursor->type() == S_IFREG || FCursor->type() == S_IFLNK);
}

}  // namespace Files
