// Finding the running server through its lock file: a holder of the lock that runs as qvx_server and
// belongs to this user gets SIGHUP; every other case is NoServer, and a signal that cannot be sent
// is Failed. The lock holders are child processes that report the first signal they get.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"
#include "platform/linux/runtime_folder.h"
#include "platform/process_port.h"
#include "server_notifier_linux.h"
#include "support/scoped_environment.h"

namespace qvx {
namespace {

using Status = ServerNotifier::Status;
using test::ReadFile;
using test::WriteFile;

// A child process that holds the lock on `lockPath` under the name `name`, with `content` in the
// file ("" for its own pid as the server writes it), until a signal comes: it reports that signal.
class LockHolder {
 public:
  LockHolder(const std::string& lockPath, const char* name, std::string content = {}) {
    int ready[2];
    int report[2];
    if (::pipe(ready) != 0 || ::pipe(report) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      sigset_t wanted;
      sigemptyset(&wanted);
      sigaddset(&wanted, SIGHUP);
      sigaddset(&wanted, SIGTERM);
      ::sigprocmask(SIG_BLOCK, &wanted, nullptr);
      ::prctl(PR_SET_NAME, name);
      const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      if (content.empty()) content = std::to_string(::getpid()) + "\n";
      if (::ftruncate(fd, 0) != 0 || ::write(fd, content.data(), content.size()) < 0) ::_exit(1);
      const char ok = 1;
      if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
      int signal = 0;
      sigwait(&wanted, &signal);
      const auto byte = static_cast<char>(signal);
      ::_exit(::write(report[1], &byte, 1) == 1 ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(report[1]);
    char ok = 0;
    ready_ = ::read(ready[0], &ok, 1) == 1;
    ::close(ready[0]);
    report_ = report[0];
  }
  ~LockHolder() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (report_ >= 0) ::close(report_);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool ready() const { return ready_; }
  pid_t pid() const { return pid_; }
  // The first signal the holder got; SIGTERM is sent first when it has none yet.
  int FirstSignal() {
    ::kill(pid_, SIGTERM);
    char byte = 0;
    const bool read = ::read(report_, &byte, 1) == 1;
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return read ? byte : 0;
  }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
  int report_ = -1;
};

class Notifier : public ::testing::Test {
 protected:
  test::TempFolder folder;
  std::string lock = folder / "qvx_server.lock";
};

TEST_F(Notifier, TheServerHoldingTheLockGetsSighup) {
  LockHolder server(lock, "qvx_server");
  ASSERT_TRUE(server.ready());
  EXPECT_EQ(LockFileNotifier(lock).RequestReload(), Status::Reloaded);
  EXPECT_EQ(server.FirstSignal(), SIGHUP);
}

TEST_F(Notifier, NoServerWhenNothingHoldsTheLock) {
  EXPECT_EQ(LockFileNotifier(std::nullopt).RequestReload(), Status::NoServer);  // no runtime folder
  EXPECT_EQ(LockFileNotifier(lock).RequestReload(), Status::NoServer);          // no file
  WriteFile(lock, std::to_string(::getpid()) + "\n");  // a server that has ended left its id
  EXPECT_EQ(LockFileNotifier(lock).RequestReload(), Status::NoServer);
}

struct Holder {
  const char* case_;
  const char* name;
  const char* content;  // "" the holder's own pid
};

class NotifierNoServer : public Notifier, public ::testing::WithParamInterface<Holder> {};

// A holder that is not a server, or an id that is not its own: no signal for anyone.
TEST_P(NotifierNoServer, AndTheHolderGetsNoSignal) {
  LockHolder holder(lock, GetParam().name, GetParam().content);
  ASSERT_TRUE(holder.ready());
  EXPECT_EQ(LockFileNotifier(lock).RequestReload(), Status::NoServer);
  EXPECT_EQ(holder.FirstSignal(), SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotifierNoServer,
                         ::testing::Values(Holder{"AnotherProgram", "qvx_serverx", ""},
                                           Holder{"NoNumber", "qvx_server", "server\n"},
                                           Holder{"Empty", "qvx_server", "\n"},
                                           Holder{"NumberWithText", "qvx_server", "12x\n"},
                                           Holder{"ParentOfAll", "qvx_server", "1\n"}),
                         [](const ::testing::TestParamInfo<Holder>& param) { return std::string(param.param.case_); });

TEST_F(Notifier, ALinkAtTheLockIsNotFollowed) {
  const std::string real = folder / "elsewhere.lock";
  LockHolder server(real, "qvx_server");
  ASSERT_TRUE(server.ready());
  ASSERT_EQ(::symlink(real.c_str(), lock.c_str()), 0);
  EXPECT_EQ(LockFileNotifier(lock).RequestReload(), Status::NoServer);
  EXPECT_EQ(server.FirstSignal(), SIGTERM);
}

// With a stand-in for /proc: the process description decides.
TEST_F(Notifier, AServerOfAnotherUserIsLeftAlone) {
  LockHolder server(lock, "qvx_server");
  ASSERT_TRUE(server.ready());
  const std::string process = folder / ("proc/" + std::to_string(server.pid()));
  std::filesystem::create_directories(process);
  WriteFile(process + "/comm", "qvx_server\n");
  if (::chown(process.c_str(), ::getuid() + 1, ::getgid()) != 0) GTEST_SKIP() << "only root can give a file away";
  EXPECT_EQ(LockFileNotifier(lock, folder / "proc").RequestReload(), Status::NoServer);
  EXPECT_EQ(server.FirstSignal(), SIGTERM);
}

TEST_F(Notifier, ASignalThatCannotBeSentFails) {
  // A process that has ended and been reaped: its id names no process.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  LockHolder holder(lock, "qvx_server", std::to_string(gone) + "\n");
  ASSERT_TRUE(holder.ready());
  const std::string process = folder / ("proc/" + std::to_string(gone));
  std::filesystem::create_directories(process);
  WriteFile(process + "/comm", "qvx_server\n");
  EXPECT_EQ(LockFileNotifier(lock, folder / "proc").RequestReload(), Status::Failed);
}

// The server's own claim writes its id into the lock file; this test program holds it, and is no
// qvx_server.
TEST(ServerLock, TheClaimWritesTheHoldersIdIntoTheLockFile) {
  test::TempFolder runtime;
  test::ScopedEnvironment environment;
  environment.Set("XDG_RUNTIME_DIR", runtime.path().c_str());
  const std::optional<std::string> lock = SingleInstanceLockPath();
  ASSERT_EQ(lock, runtime / "qvx_server.lock");
  WriteFile(*lock, "99999999 left by an older server\n");
  ASSERT_EQ(SystemProcess().ClaimSingleInstance().result, InstanceClaim::Result::Claimed);
  EXPECT_EQ(ReadFile(*lock), std::to_string(::getpid()) + "\n");
  EXPECT_EQ(LockFileNotifier(lock).RequestReload(), Status::NoServer);
}

}  // namespace
}  // namespace qvx
