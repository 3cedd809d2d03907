#include "server_log_folder.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

extern char** environ;

namespace qvx {

LogFolder::Place ServerLogFolder::Find() {
  const char* file = std::getenv("QVX_LOG_FILE");
  if (file == nullptr || file[0] != '/') return {};
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  Place place{folder.string(), {}};
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return place;
  // Removed since the server opened its file: made again, for the user alone.
  std::filesystem::create_directories(folder.parent_path(), error);
  if (!error && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) error.assign(errno, std::generic_category());
  if (error) place.problem = error.message();
  return place;
}

std::string ServerLogFolder::Show(const std::string& folder) {
  // The folder window outlives this program's wait: xdg-open runs in the background of a shell that
  // ends at once, so a file manager that keeps xdg-open waiting does not hold the settings window.
  const char* script = "command -v xdg-open >/dev/null 2>&1 || exit 127; xdg-open \"$1\" >/dev/null 2>&1 &";
  std::string arguments[] = {"sh", "-c", script, "sh", folder};
  char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(), arguments[3].data(),
                  arguments[4].data(), nullptr};
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, "sh", nullptr, nullptr, argv, environ);
  if (spawned != 0) return std::string("the shell did not start: ") + std::strerror(spawned);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return "xdg-open is not installed";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "xdg-open did not start";
  return {};
}

}  // namespace qvx
