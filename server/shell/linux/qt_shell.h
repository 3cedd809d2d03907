// The Linux desktop program's shell on Qt 6 Widgets: it runs the server core in a QApplication,
// renders what the core asks through ShellPort (tray icon, popup menu, message boxes, about box,
// notice, hold indicator, calibration display) and forwards the toolkit's events to the core.
#pragma once

#include <functional>
#include <string>

#include "calibration/calibration_store.h"
#include "platform/clock.h"
#include "platform/device_port.h"
#include "platform/input_port.h"
#include "platform/profile_storage.h"
#include "settings/language_pack.h"
#include "platform/settings_source.h"

namespace qvx {

struct DesktopServerParts {
  Clock& clock;
  DevicePort& device;
  InputPort& input;
  SettingsSource& settingsSource;
  LanguagePack& language;  // chosen by the application's start-up
  CalibrationFilePlace calibrationFile;
  PathRules pathRules;
  // Polled on the UI thread: an Exit asked for by a signal, and a reload asked for by SIGHUP; only
  // when there is no signalFd.
  std::function<bool()> takeExitRequest;
  std::function<bool()> takeReloadRequest;
  // A non-blocking signalfd for SIGINT and SIGTERM (Exit) and SIGHUP (reload), which every thread
  // blocks, read on the UI thread when it becomes readable; -1 when none could be made.
  int signalFd = -1;
};

// Runs the dialog until it ends; the program's exit status.
int RunDesktopServer(int& argc, char** argv, DesktopServerParts parts);

}  // namespace qvx
