// The single-instance claim on Linux: a lock on a file in $XDG_RUNTIME_DIR (or a private folder in
// /tmp), held by the first copy; a second process is refused while the first runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/process_port.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace qvx {
namespace {

// Claims in a child process, as a second copy of the program would; its exit status is the answer.
bool ClaimInAnotherProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(SystemProcess().ClaimSingleInstance().result == InstanceClaim::Result::Claimed ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(LinuxProcess, TheFirstCopyHoldsTheClaimUntilItEnds) {
  const test::TempFolder runtime;
  test::ScopedEnvironment environment;
  environment.Set("XDG_RUNTIME_DIR", runtime.path().c_str());
  EXPECT_TRUE(ClaimInAnotherProcess());  // that copy has ended: its lock went with it
  ASSERT_EQ(SystemProcess().ClaimSingleInstance().result, InstanceClaim::Result::Claimed);
  EXPECT_FALSE(ClaimInAnotherProcess());
}

// The fallback is a fixed path, not one under $TMPDIR: every copy of the user's must find the same
// lock whatever its environment, so a TMPDIR of this test's own must not move it.
TEST(LinuxProcess, WithoutARuntimeFolderAFolderOfOurOwnInTmpHoldsTheLock) {
  const test::TempFolder elsewhere;
  test::ScopedEnvironment environment;
  environment.Set("XDG_RUNTIME_DIR", nullptr);
  environment.Set("TMPDIR", elsewhere.path().c_str());
  if (SystemProcess().ClaimSingleInstance().result != InstanceClaim::Result::Claimed) {
    GTEST_SKIP() << "a qvx_server of this user is running";
  }
  EXPECT_FALSE(ClaimInAnotherProcess());
  const std::string folder = "/tmp/qvx_server-" + std::to_string(::getuid());
  struct stat info {};
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(::lstat((folder + "/qvx_server.lock").c_str(), &info), 0);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

}  // namespace
}  // namespace qvx
