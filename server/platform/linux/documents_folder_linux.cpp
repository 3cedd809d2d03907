// The documents folder on Linux, as the XDG user directories name it: XDG_DOCUMENTS_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config when that is unset), a line the shell could source,
// XDG_DOCUMENTS_DIR="$HOME/Documents" or an absolute path; the last valid line counts, as when the
// shell sources the file. Without one, ~/Documents. Without a home folder there is none.
#include <climits>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "platform/documents_folder.h"
#include "platform/regular_file.h"

namespace qvx {
namespace {

constexpr std::string_view kDocumentsKey = "XDG_DOCUMENTS_DIR";
constexpr std::string_view kHomeVariable = "$HOME";

std::string AbsoluteOrEmpty(const char* value) { return (value != nullptr && value[0] == '/') ? value : ""; }

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
}

// The folder of one line, or nothing when the line does not set the documents folder validly.
std::optional<std::string> DocumentsFolderOfLine(std::string_view line, const std::string& home) {
  SkipBlanks(line);
  if (line.substr(0, kDocumentsKey.size()) != kDocumentsKey) return std::nullopt;
  line.remove_prefix(kDocumentsKey.size());
  SkipBlanks(line);
  if (line.empty() || line.front() != '=') return std::nullopt;
  line.remove_prefix(1);
  SkipBlanks(line);
  if (line.empty() || line.front() != '"') return std::nullopt;
  line.remove_prefix(1);

  std::string folder;
  if (line.substr(0, kHomeVariable.size()) == kHomeVariable) {
    line.remove_prefix(kHomeVariable.size());
    if (line.empty() || (line.front() != '/' && line.front() != '"')) return std::nullopt;  // $HOMEWORK
    folder = home == "/" ? "" : home;
  } else if (line.empty() || line.front() != '/') {
    return std::nullopt;
  }
  for (;;) {
    if (line.empty()) return std::nullopt;  // no closing quote
    const char c = line.front();
    line.remove_prefix(1);
    if (c == '"') break;
    if (c == '\\') {
      if (line.empty()) return std::nullopt;
      folder += line.front();
      line.remove_prefix(1);
    } else {
      folder += c;
    }
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder.empty() ? "/" : folder;
}

}  // namespace

PathRules SystemPathRules() { return PathRules{'/', PATH_MAX - 1}; }

std::optional<std::string> DocumentsFolder() {
  std::string home = AbsoluteOrEmpty(std::getenv("HOME"));
  if (home.empty()) return std::nullopt;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  std::string config = AbsoluteOrEmpty(std::getenv("XDG_CONFIG_HOME"));
  if (config.empty()) config = home + "/.config";

  std::optional<std::string> folder;
  // Read as the profile files are: a FIFO or a device of that name is no file of folders.
  std::istringstream userDirs(ReadRegularFile(config + "/user-dirs.dirs", kMaxProfileFileBytes).bytes);
  std::string line;
  while (std::getline(userDirs, line)) {
    if (std::optional<std::string> named = DocumentsFolderOfLine(line, home)) folder = std::move(named);
  }
  if (folder) return folder;
  return home == "/" ? "/Documents" : home + "/Documents";
}

}  // namespace qvx
