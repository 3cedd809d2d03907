#include "udev_install.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

extern char** environ;

namespace portwright {
namespace {

bool MakeFolders(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // The result of close, which reports a write the disk refused late.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteFile(const std::string& to, std::string_view bytes) {
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!out.valid()) return false;
  while (!bytes.empty()) {
    const ssize_t w = ::write(out.get(), bytes.data(), bytes.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(w));
  }
  return ::fchmod(out.get(), 0644) == 0 && ::fsync(out.get()) == 0 && out.Close();
}

std::string Reason(const std::string& what, int error) {
  if (error == EACCES || error == EPERM || error == EROFS) {
    return what + ": permission denied (run portwright as root, for example with sudo)";
  }
  return what + ": " + std::strerror(error);
}

bool IsHex4(std::string_view text) {
  return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The value of the first ATTRS{attribute}=="..." in `rule`: where it starts and how long it is.
std::optional<std::pair<std::size_t, std::size_t>> AttributeValue(const std::string& rule, std::string_view attribute) {
  const std::string key = "ATTRS{" + std::string(attribute) + "}==\"";
  const std::size_t at = rule.find(key);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t begin = at + key.size();
  const std::size_t end = rule.find('"', begin);
  if (end == std::string::npos) return std::nullopt;
  return std::make_pair(begin, end - begin);
}

void SetAll(std::string& rule, std::string_view attribute, const std::string& value) {
  const std::string key = "ATTRS{" + std::string(attribute) + "}==\"";
  for (std::size_t at = rule.find(key); at != std::string::npos; at = rule.find(key, at + 1)) {
    const std::size_t begin = at + key.size();
    const std::size_t end = rule.find('"', begin);
    if (end == std::string::npos) return;
    rule.replace(begin, end - begin, value);
  }
}

bool Run(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::optional<UsbIds> ParseUsbIds(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view vendor = text.substr(0, colon), product = text.substr(colon + 1);
  if (!IsHex4(vendor) || !IsHex4(product)) return std::nullopt;
  return UsbIds{Lower(vendor), Lower(product)};
}

std::string WithIds(std::string rule, const UsbIds& ids) {
  SetAll(rule, "idVendor", ids.vendor);
  SetAll(rule, "idProduct", ids.product);
  return rule;
}

std::string IdsOf(const std::string& rule) {
  const auto vendor = AttributeValue(rule, "idVendor");
  const auto product = AttributeValue(rule, "idProduct");
  if (!vendor || !product) return {};
  return Lower(rule.substr(vendor->first, vendor->second)) + ":" + Lower(rule.substr(product->first, product->second));
}

std::optional<std::string> ReadRule(const std::string& rulePath, std::string& why) {
  Fd in(::open(rulePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!in.valid()) {
    why = Reason(rulePath, errno);
    return std::nullopt;
  }
  struct stat st{};
  if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    why = rulePath + ": not a file";
    return std::nullopt;
  }
  constexpr std::size_t kMaxRuleBytes = 64 * 1024;  // a rule is a few lines
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = Reason(rulePath, errno);
      return std::nullopt;
    }
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxRuleBytes) {
      why = rulePath + ": larger than a rule can be";
      return std::nullopt;
    }
  }
}

bool InstallRule(const std::string& rule, const std::string& destinationRoot, std::string& why) {
  const std::string folder = destinationRoot + kRulesFolder;
  if (!MakeFolders(folder)) {
    why = Reason(folder, errno);
    return false;
  }
  const std::string target = folder + kRuleName;
  const std::string temporary = target + ".tmp";
  if (!WriteFile(temporary, rule) || ::rename(temporary.c_str(), target.c_str()) != 0) {
    why = Reason(target, errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool ReloadUdev() {
  return Run({"udevadm", "control", "--reload"}) && Run({"udevadm", "trigger", "--action=add", "--subsystem-match=hidraw"}) &&
         Run({"udevadm", "trigger", "--action=add", "--subsystem-match=usb"});
}

}  // namespace portwright
