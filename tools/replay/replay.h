// The replay: the real start-up, connection sequence, pen worker and dialog behaviour against a
// simulated board, on a virtual clock, in one OS thread, reporting every effect in order. It stands
// for the Windows program. qvx_replay prints the effects; tests and fuzz targets watch them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/effect_log.h"
#include "board_script.h"
#include "memory_settings_source.h"

namespace qvx::replay {

// The longest a session can mean: 30 days, as long as a script may run.
constexpr int64_t kMaxTailMs = int64_t{30} * 24 * 60 * 60 * 1000;

struct Options {
  std::string settingsFile;
  int32_t screenWidth = 1024;
  int32_t screenHeight = 768;
  std::vector<sim::MonitorRect> monitors;  // empty: one monitor of the screen's size
  uint32_t tick0 = 0;
  int64_t tailMs = 3000;
  std::string calibrationFile;  // empty: none loaded or saved
  std::string programDir;       // empty: a folder with no files
  uint16_t userLanguage = 1033;
  bool tips = false;
  bool cursorless = false;  // the desktop cannot read the cursor (a Wayland session)
  bool animation = false;  // also print the hold indicator's animation starting and stopping
  bool autoRunRegistered = false;
  bool autoRunRefused = false;
  std::string script;
};

// Plays `script` and its statements for the program under test, with `source` as the settings key;
// each effect goes to `sink` with its virtual time. The AutoRun command's end of the process (when
// "QVX_Server.exe" is not in the program folder) ends this process too.
void RunReplay(const Options& options, sim::BoardScript script, MemorySettingsSource& source,
               EffectLog::LineSink sink);

}  // namespace qvx::replay
