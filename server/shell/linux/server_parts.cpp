#include "shell/linux/server_parts.h"

#include "common/dialog_protocol.h"
#include "platform/process_port.h"
#include "platform/program_folder.h"

namespace qvx {

ServerPorts ComposeServerPorts(const ServerParts& parts, ShellPort& shell, DesktopPort& desktop,
                               AutoRunPort& autoRun, WorkerRunner& runner, EffectObserver* observer) {
  return ServerPorts{parts.clock, parts.device, parts.input, parts.settingsSource, SystemProfileStorage(),
                     parts.calibrationFile, shell, desktop, SystemProgramFolder(), autoRun, SystemProcess(), runner,
                     parts.language, ProgramNames::Of(dialog_protocol::kLinuxPrograms, DefaultDevicePath()),
                     parts.pathRules, observer};
}

}  // namespace qvx
