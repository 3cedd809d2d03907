#include "shell/linux/signal_bridge.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>

#include "app/tray_menu.h"
#include "platform/linux/reload_signal.h"

namespace qvx {
namespace {

volatile std::sig_atomic_t g_exitRequested = 0;

extern "C" void OnExitSignal(int) { g_exitRequested = 1; }

sigset_t BridgedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

SignalBridge::SignalBridge() {
  struct sigaction action {};
  action.sa_handler = OnExitSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  InstallReloadSignalHandler();
}

sigset_t SignalBridge::BlockForWait() {
  const sigset_t bridged = BridgedSignals();
  sigset_t waitMask;
  ::pthread_sigmask(SIG_BLOCK, &bridged, &waitMask);
  sigdelset(&waitMask, SIGINT);
  sigdelset(&waitMask, SIGTERM);
  sigdelset(&waitMask, SIGHUP);
  return waitMask;
}

int SignalBridge::OpenFd() {
  const sigset_t bridged = BridgedSignals();
  fd_ = UniqueFd{::signalfd(-1, &bridged, SFD_NONBLOCK | SFD_CLOEXEC)};
  if (fd_.valid()) ::pthread_sigmask(SIG_BLOCK, &bridged, nullptr);
  return fd_.get();
}

void SignalBridge::DeliverFlags(ServerCore& core) {
  if (g_exitRequested != 0) RequestExit(core);
  if (TakeReloadRequest()) core.OnReloadSettings();
}

void SignalBridge::DeliverFromFd(ServerCore& core) {
  signalfd_siginfo info{};
  while (::read(fd_.get(), &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info))) {
    if (info.ssi_signo == SIGHUP) {
      core.OnReloadSettings();
    } else {
      RequestExit(core);
    }
  }
}

void SignalBridge::RequestExit(ServerCore& core) {
  if (exitSent_) return;
  exitSent_ = true;
  core.OnCommand(command_id::kExit);
}

}  // namespace qvx
