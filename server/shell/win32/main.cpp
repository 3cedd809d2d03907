// QVX_Server.exe: the application object's start-up (language, priority, the one copy), then the
// main dialog run modally for the rest of the process's life, composed of the portable core, the
// Windows platform and this shell.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/server_application.h"
#include "app/server_core.h"
#include "app/worker_runner.h"
#include "calibration/calibration_store.h"
#include "common/debug_log.h"
#include "platform/clock.h"
#include "platform/device_port.h"
#include "platform/documents_folder.h"
#include "platform/process_port.h"
#include "platform/profile_storage.h"
#include "platform/program_folder.h"
#include "platform/thread_priority.h"
#include "platform/win32/log_folder_win32.h"
#include "platform/win32/win32_ports.h"
#include "qvx_version.h"
#include "platform/settings_source.h"
#include "shell/win32/win32_shell.h"

namespace qvx::win32 {
namespace {

// The program has no command line: QVX_LOG=debug turns the support log on, in a file beside the
// calibration file. Appended to, so a run that ended badly keeps its log for the next one.
void TurnOnDebugLogWhenAsked(const CalibrationFilePlace& calibrationFile) {
  if (!debug_log::RequestedBy(std::getenv("QVX_LOG")) || calibrationFile.folder.empty()) return;
  ::CreateDirectoryA(calibrationFile.folder.c_str(), nullptr);  // present already, most often
  const std::string path = calibrationFile.folder + "\\qvx_debug.log";
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) return;
  static debug_log::StreamSink sink(file);  // open until the process ends: the worker may log to the last
  debug_log::TurnOn(&sink);
  QVX_DEBUG_LOG("QVX_Server.exe %s started", kQvxVersion);
}

// The settings key's DebugLog value 1 (the settings program's Advanced page) writes the same log to
// "QVX Server\qvx_server.log" in the user's local application data, kept under 1 MB.
void TurnOnDebugLogBySetting(SettingsSource& settings) {
  if (debug_log::g_sink.load() != nullptr) return;  // QVX_LOG=debug asked already
  int32_t wanted = 0;
  {
    CRegistry key(settings);
    if (!key.Open(kSettingsSubKey) || !key.ReadDword("DebugLog", wanted) || wanted != 1) return;
  }
  const LogFolderPlace place = MakeLogFolder();
  if (place.error != 0) return;
  static debug_log::RotatingFileSink sink(place.folder + "\\" + kLogFileName, debug_log::kLogFileMaxBytes);
  if (!sink.IsOpen()) return;
  debug_log::TurnOn(&sink);
  QVX_DEBUG_LOG("QVX_Server.exe %s started", kQvxVersion);
}

}  // namespace

int ServerMain(HINSTANCE instance) {
  // The UI thread loads and renders the hold indicator's picture, which needs COM on real Windows.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  const PathRules rules = SystemPathRules();
  const CalibrationFilePlace calibrationFile = CalibrationFileInDocuments(DocumentsFolder(), rules);
  TurnOnDebugLogWhenAsked(calibrationFile);
  ServerApplication application(
      ApplicationPorts{SystemProfileStorage(), calibrationFile, SystemProgramFolder(), SystemProcess(), rules});
  if (application.InitInstance().result == InstanceClaim::Result::Claimed) {
    const std::unique_ptr<InputPort> input = MakeInputPort();
    const std::unique_ptr<DesktopPort> desktop = MakeDesktopPort();
    const std::unique_ptr<AutoRunPort> autoRun = MakeAutoRunPort();
    const std::unique_ptr<SettingsSource> settings = MakeSystemSettingsSource();
    TurnOnDebugLogBySetting(*settings);
    const std::unique_ptr<DevicePort> device = MakeSystemDevicePort();
    ThreadWorkerRunner runner(RaiseCurrentThreadPriority);
    Win32Shell shell(instance);
    ServerCore core(ServerPorts{SystemClock(), *device, *input, *settings, SystemProfileStorage(), calibrationFile,
                                shell, *desktop, SystemProgramFolder(), *autoRun, SystemProcess(), runner,
                                application.language(),
                                ProgramNames::Of(dialog_protocol::kWindowsPrograms, DefaultDevicePath()),
                                rules, nullptr});
    shell.SetCore(core);
    shell.RunDialog();
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  return 0;
}

}  // namespace qvx::win32

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return qvx::win32::ServerMain(instance); }
