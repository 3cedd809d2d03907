// What the pen worker, and the calibration collection it runs, ask of the server core. Every call is
// made on the worker's thread; the core turns them into the shell's drawing on the UI thread.
#pragma once

#include "common/tray_state.h"

namespace qvx {

class WorkerEvents {
 public:
  virtual ~WorkerEvents() = default;
  virtual void SetTrayState(TrayState state) = 0;
  // The hold indicator or a calibration step changed: the dialog repaints on its own thread.
  virtual void RequestPaint() = 0;
  // Hides the dialog without waiting on the UI thread (which may be waiting for the worker).
  virtual void HideDialog() = 0;
  // A calibration was computed: the calibration file is written.
  virtual void SaveCalibration() = 0;
  // A touch chose the monitor whose page was on show: the targets follow there.
  virtual void MonitorChosen() {}
};

}  // namespace qvx
