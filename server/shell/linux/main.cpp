// qvx_server on Linux, before its desktop shell exists: the real pen worker thread on the real
// clock, the Linux device layer and settings file, and the log input sink, which prints every event
// it would inject. SIGHUP reloads the settings; SIGINT or SIGTERM is the Exit command.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app/effect_log.h"
#include "app/server_core.h"
#include "app/worker_thread.h"
#include "platform/clock.h"
#include "platform/device_port.h"
#include "platform/documents_folder.h"
#include "platform/message_box.h"
#include "platform/profile_storage.h"
#include "platform/linux/reload_signal.h"
#include "settings/language_text.h"
#include "settings/settings_source.h"

namespace qvx {
namespace {

volatile std::sig_atomic_t g_exitRequested = 0;

extern "C" void OnExitSignal(int) { g_exitRequested = 1; }

void InstallExitSignals() {
  struct sigaction action {};
  action.sa_handler = OnExitSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;

class LinuxShell final : public ServerUi, public ShortcutSink, public RunStateObserver {
 public:
  LinuxShell(EffectLog& log, WorkerThread& thread) : log_(log), thread_(thread) {}
  void Attach(ServerCore& core) { core_ = &core; }

  void SetTrayState(int state) override { log_.Tray(state); }
  void RequestPaint() override { log_.Paint(); }
  // No window yet: the desktop shell draws the indicator and the calibration screen.
  void HideDialog() override {}
  void GetScreenSize(int32_t& width, int32_t& height) override {
    width = kScreenWidth;
    height = kScreenHeight;
  }
  void ShowCalibrationScreen(int32_t, int32_t) override {}
  void SetCalibrateItemEnabled(bool) override {}
  void StartReconnectTimer() override { timerRunning_ = true; }
  void StartWorker() override { thread_.Start(core_->worker()); }
  void RunShortcutAction(int code) override { log_.Shortcut(code); }
  void RunStateChanged(RunStateValue value) override { log_.State(value); }

  bool timerRunning() const { return timerRunning_; }

 private:
  EffectLog& log_;
  WorkerThread& thread_;
  ServerCore* core_ = nullptr;
  bool timerRunning_ = false;
};

// No display yet: the message goes to the terminal, and the box counts as closed at once.
class TerminalMessageBox final : public MessageBoxPort {
 public:
  void ShowMessage(const UiText& text) override {
    std::fprintf(stderr, "%s: %s\n", kMessageBoxCaption, text.bytes.c_str());
  }
};

int Usage() {
  std::fprintf(stderr, "usage: qvx_server [--settings FILE]\n");
  return 2;
}

}  // namespace

int ServerMain(int argc, char** argv) {
  std::string settingsFile;
  for (int i = 1; i < argc; i += 2) {
    if (std::string_view(argv[i]) != "--settings" || i + 1 >= argc) return Usage();
    settingsFile = argv[i + 1];
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  InstallExitSignals();
  InstallReloadSignalHandler();

  Clock& clock = SystemClock();
  const uint32_t start = clock.GetTickCount();
  EffectLog log(stdout, [&clock, start] { return static_cast<int64_t>(clock.GetTickCount() - start); });
  LogInputPort input(log);
  std::unique_ptr<SettingsSource> settings =
      settingsFile.empty() ? MakeSystemSettingsSource() : MakeSettingsSourceFromFile(settingsFile);
  std::unique_ptr<DevicePort> device = MakeSystemDevicePort();
  WorkerThread workerThread;
  LinuxShell shell(log, workerThread);
  const BuiltInLanguage language;
  TerminalMessageBox messages;
  CalibrationStore store(SystemProfileStorage(), CalibrationFileInDocuments(DocumentsFolder(), SystemPathRules()),
                         messages, language);
  ServerCore core(ServerPorts{clock, *device, input, *settings, shell, shell, language, store, DefaultDevicePath()});
  shell.Attach(core);
  core.engine().runState.SetObserver(&shell);

  core.Initialize(kScreenWidth, kScreenHeight);
  uint32_t lastTick = clock.GetTickCount();
  constexpr uint32_t kPollMs = 20;
  while (g_exitRequested == 0) {
    clock.Sleep(kPollMs);
    if (TakeReloadRequest()) core.ReloadSettings();
    if (shell.timerRunning() && clock.GetTickCount() - lastTick >= ServerCore::kReconnectPeriodMs) {
      lastTick += ServerCore::kReconnectPeriodMs;
      core.OnReconnectTimer();
    }
  }
  core.RequestExit();
  clock.Sleep(ServerCore::kExitDelayMs);
  core.RequestExit();
  workerThread.Join();  // before the state the worker uses goes away, with its release of a held button
  return 0;
}

}  // namespace qvx

int main(int argc, char** argv) { return qvx::ServerMain(argc, argv); }
