#include "platform/linux/spawn_program.h"

#include <signal.h>
#include <spawn.h>

#include <vector>

extern char** environ;

namespace qvx {

bool SpawnProgram(const std::string& file, const std::string& parameters) {
  std::string path = file;
  std::string argument = parameters;
  std::vector<char*> argv{path.data()};
  if (!argument.empty()) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The child starts with default signal handling, not the server's handlers and ignored signals.
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return false;
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attr, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int r = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  return r == 0;
}

void ReapChildrenAutomatically() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_NOCLDWAIT;
  ::sigaction(SIGCHLD, &action, nullptr);
}

}  // namespace qvx
