#include "platform/linux/autorun_xdg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/linux/unique_fd.h"

namespace qvx {
namespace {

// The desktop entry's Exec key: inside a quoted argument ", `, $ and \ take a backslash, and the
// key's own escape doubles every backslash again; % starts a field code and is doubled.
std::string ExecValue(const std::string& command) {
  std::string inner = command;
  if (inner.size() >= 2 && inner.front() == '"' && inner.back() == '"') inner = inner.substr(1, inner.size() - 2);
  std::string quoted = "\"";
  for (const char c : inner) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (const char c : quoted) {
    if (c == '\\') value += '\\';
    if (c == '%') value += '%';
    if (c == '\n' || c == '\r') continue;
    value += c;
  }
  return value;
}

// The TryExec key: the program's path alone (the command without its quotes), as a string value, so
// that an entry whose program has been removed is skipped rather than failing at every log-in.
std::string TryExecValue(const std::string& command) {
  std::string path = command;
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  std::string value;
  for (const char c : path) {
    if (c == '\n' || c == '\r') continue;
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

bool MakeFolders(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

class XdgAutoRun final : public AutoRunPort {
 public:
  explicit XdgAutoRun(std::string folder) : folder_(std::move(folder)) {}

  bool IsRegistered() override {
    struct stat st{};
    return !folder_.empty() && ::stat(File().c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  bool Register(const std::string& command) override {
    if (folder_.empty() || !MakeFolders(folder_)) return false;
    // Through a temporary file and a rename, so the session never reads half an entry.
    const std::string temporary = File() + ".tmp";
    const std::string text = AutostartEntry(command);
    {
      UniqueFd fd{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644)};
      if (!fd.valid()) return false;
      if (::write(fd.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        ::unlink(temporary.c_str());
        return false;
      }
    }
    if (::rename(temporary.c_str(), File().c_str()) != 0) {
      ::unlink(temporary.c_str());
      return false;
    }
    return true;
  }

  bool Unregister() override {
    if (folder_.empty()) return true;
    return ::unlink(File().c_str()) == 0 || errno == ENOENT;
  }

 private:
  std::string File() const { return folder_ + "/" + kAutostartFileName; }

  std::string folder_;
};

}  // namespace

std::string AutostartFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/autostart";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/autostart";
  return {};
}

std::string AutostartEntry(const std::string& command) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Velmora Server\n"
         "TryExec=" +
         TryExecValue(command) +
         "\n"
         "Exec=" +
         ExecValue(command) +
         "\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::unique_ptr<AutoRunPort> MakeXdgAutoRun(const std::string& folder) { return std::make_unique<XdgAutoRun>(folder); }

}  // namespace qvx
