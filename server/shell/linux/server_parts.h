// What the Linux program chooses at its start for whichever shell it runs, and the one place that
// composes the server core's ports from it, the shell's own and the system's.
#pragma once

#include "app/server_core.h"
#include "calibration/calibration_store.h"
#include "platform/clock.h"
#include "platform/device_port.h"
#include "platform/input_port.h"
#include "platform/profile_storage.h"
#include "settings/language_pack.h"
#include "platform/settings_source.h"

namespace qvx {

struct ServerParts {
  Clock& clock;
  DevicePort& device;
  InputPort& input;
  SettingsSource& settingsSource;
  LanguagePack& language;  // chosen by the application's start-up
  CalibrationFilePlace calibrationFile;
  PathRules pathRules;
};

// The ports of the shell that runs the dialog: what it draws through, its desktop and autostart, the
// worker's runner and what watches the effects (may be null).
ServerPorts ComposeServerPorts(const ServerParts& parts, ShellPort& shell, DesktopPort& desktop,
                               AutoRunPort& autoRun, WorkerRunner& runner, EffectObserver* observer);

}  // namespace qvx
