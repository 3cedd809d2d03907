// What the server shows, drawn by the program's shell: the tray icon, its popup menu, the dialog as
// the hold indicator or the calibration display, the screen notice, message boxes and the about box,
// and the dialog's timers. The shell only draws and delivers: every decision is the core's, and the
// shell forwards its events (timers, messages, commands, keys, paints) to ServerCore.
//
// Each method names the thread it is called on. [UI]: the user-interface thread only. [any]: the UI
// thread or the pen worker's; a toolkit that draws on one thread must marshal these (queued), and
// none of them may wait for the UI thread, which may itself be waiting for the worker.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "calibration/calibration_procedure.h"
#include "common/menu_model.h"
#include "common/monitors.h"
#include "common/resource_ids.h"
#include "common/ui_text.h"

namespace qvx {

// The dialog's timers; each value is also the timer's id on the platform.
enum class DialogTimer : uint8_t {
  Reconnect = 1,
  MenuDismissal = 2,
  ExitDelay = 3,
  NoticeRemoval = 4,
};

struct DialogTimerRow {
  DialogTimer timer;
  uint32_t periodMs;
  bool repeating;  // else the core stops it at its first expiry
};

// Every timer of the dialog, in the order of their ids.
inline constexpr std::array<DialogTimerRow, 4> kDialogTimers{{
    {DialogTimer::Reconnect, 3000, true},
    {DialogTimer::MenuDismissal, 4000, false},
    {DialogTimer::ExitDelay, 500, false},
    {DialogTimer::NoticeRemoval, 2000, false},
}};

constexpr bool DialogTimerIdsFollowRows() {
  for (std::size_t i = 0; i < kDialogTimers.size(); ++i) {
    if (static_cast<std::size_t>(kDialogTimers[i].timer) != i + 1) return false;
  }
  return true;
}
static_assert(DialogTimerIdsFollowRows(), "timer n stands in row n - 1");

// The timer's row in kDialogTimers, for a shell that keeps one record per timer.
constexpr std::size_t DialogTimerIndex(DialogTimer timer) { return static_cast<std::size_t>(timer) - 1; }
constexpr const DialogTimerRow& DialogTimerRowOf(DialogTimer timer) { return kDialogTimers[DialogTimerIndex(timer)]; }

// The timer a platform's timer id names, or nothing for an id that is not the dialog's.
constexpr std::optional<DialogTimer> DialogTimerOfId(uintptr_t id) {
  for (const DialogTimerRow& row : kDialogTimers) {
    if (static_cast<uintptr_t>(row.timer) == id) return row.timer;
  }
  return std::nullopt;
}

// The tray icon's resource ids; the icon's own id in the tray is always kTrayIconId.
enum class TrayIcon : uint16_t { Connected = resources::kTrayConnectedIcon, Disconnected = resources::kTrayDisconnectedIcon };
inline constexpr uintptr_t kTrayIconId = 129;

// The mouse messages the tray reports for its icon.
namespace tray_message {
inline constexpr uint32_t kMouseMove = 0x0200;
inline constexpr uint32_t kLeftButtonDown = 0x0201;
inline constexpr uint32_t kLeftButtonUp = 0x0202;
inline constexpr uint32_t kLeftButtonDoubleClick = 0x0203;
inline constexpr uint32_t kRightButtonDown = 0x0204;
inline constexpr uint32_t kRightButtonUp = 0x0205;
}  // namespace tray_message

// A key message that reaches the dialog, and the few keys the monitor page tells apart.
enum class KeyTransition : uint8_t { Down, Up };
enum class DialogKey : uint8_t { Other, Space, Return, Escape };

// The actions of the calibration adjustment message, by their number in its wParam: a calibration,
// or a nudge of the map by 5 units.
enum class CalibrationAdjust : uint8_t {
  StartCalibration = 0,
  NudgeUp = 1,  // OffsetY lowered
  NudgeDown = 2,
  NudgeLeft = 3,  // OffsetX lowered
  NudgeRight = 4,
};

// With StartCalibration, the message's lParam: 0 asks for the board's monitor when there are
// several, N (1 to the number of monitors) calibrates on monitor N at once.
using CalibrationMonitorNumber = uintptr_t;

// The action a message's wParam asks for; nothing for any other number, which the dialog ignores.
constexpr std::optional<CalibrationAdjust> DecodeCalibrationAdjust(uintptr_t wParam) {
  if (wParam > static_cast<uintptr_t>(CalibrationAdjust::NudgeRight)) return std::nullopt;
  return static_cast<CalibrationAdjust>(wParam);
}

// The screen notice's band along the bottom of the board's monitor, in pixels.
inline constexpr int32_t kScreenNoticeHeight = 30;
// A context menu asked for from the keyboard opens this many pixels inside its window's top-left
// corner (the about box's).
inline constexpr int32_t kKeyboardMenuInset = 5;

struct AboutBoxTexts {
  UiText info;          // the copyright line (control 1002)
  std::string version;  // the version line (control 1003)
  UiText okButton;      // the OK button's text; empty: the template's own
};

class ShellPort {
 public:
  virtual ~ShellPort() = default;

  // [UI] From now on ServerCore::OnTimer(timer) every periodMs (its period in kDialogTimers) until
  // stopped; starting a running timer starts its period again. The core stops its one-shot timers
  // itself.
  virtual void StartTimer(DialogTimer timer, uint32_t periodMs) = 0;
  virtual void StopTimer(DialogTimer timer) = 0;

  // [UI] Adds the tray icon once, at the dialog's start; its mouse messages come back through
  // ServerCore::OnTrayNotify.
  virtual void AddTrayIcon(TrayIcon icon, const UiText& tip) = 0;
  // [any] The icon's form and tip, called in the order the core changes them.
  virtual void ModifyTrayIcon(TrayIcon icon, const UiText& tip) = 0;
  // [UI] At the end of the dialog.
  virtual void DeleteTrayIcon() = 0;

  // [UI] Shows the tray popup with `items` at the screen point; the item chosen comes back as
  // ServerCore::OnCommand. The menu closes on a choice or a click elsewhere.
  virtual void ShowPopupMenu(const Menu& items, int32_t x, int32_t y) = 0;
  // [UI] Closes the popup if it is still open.
  virtual void ClosePopupMenu() = 0;

  // [any] A paint of the dialog is due: the shell calls ServerCore::OnPaint on the UI thread.
  virtual void RequestPaint() = 0;
  // [any] Hides the dialog without waiting for the UI thread.
  virtual void HideDialog() = 0;
  // [UI, in OnPaint] The dialog as the 64 x 64 hold indicator with its top-left at (x, y): topmost,
  // never activated, transparent to input, the animation playing.
  virtual void ShowHoldIndicator(int32_t x, int32_t y) = 0;
  // [UI, in OnPaint] The dialog hidden (the first paint takes this way).
  virtual void HideHoldIndicator() = 0;
  // [UI] The dialog becomes the topmost window covering `monitor` (device pixels on the desktop),
  // in the foreground so that a key reaches it; its paints then draw the calibration screen or the
  // monitor page (ServerCore::OnPaint draws on the canvas, in device pixels from the monitor's
  // top-left). Called again while it shows, it moves to the monitor given.
  virtual void ShowCalibrationScreen(const Monitor& monitor) = 0;
  // [UI] Loads the hold indicator's animation (GIF 137) with the magenta background, hidden and not
  // playing; false when the picture cannot be loaded.
  virtual bool LoadHoldIndicatorAnimation() = 0;
  // [UI] The animation plays from its first frame: only while the indicator shows, since a hidden
  // one shows nothing and would only wake the program for every frame.
  virtual void PlayHoldIndicatorAnimation() = 0;
  // [UI] The animation stops (the thread has ended when this returns).
  virtual void StopHoldIndicatorAnimation() = 0;

  // [UI] Red text centred on one line in the band of kScreenNoticeHeight device pixels along the
  // bottom of `monitor`, cut with an ellipsis; it stays until InvalidateAllWindows.
  virtual void ShowScreenNotice(const UiText& text, const Monitor& monitor) = 0;
  // [UI] Every window on the desktop repaints (without erasing).
  virtual void InvalidateAllWindows() = 0;
  // [UI] A modal box with the caption "Server" and one OK button; returns when it is closed.
  virtual void ShowMessageBox(const UiText& text) = 0;
  // [UI] The modal about box, on `monitor`; returns when it is closed. Its context menu shows
  // `builtInMenu` (the tray popup as the program defines it), and a choice there does nothing.
  virtual void ShowAboutBox(const AboutBoxTexts& texts, const Menu& builtInMenu, const Monitor& monitor) = 0;

  // [UI] The modal run of the dialog ends: the shell's windows go and its message loop returns. The
  // core has already stopped the worker, joined it and deleted the tray icon.
  virtual void EndDialog() = 0;

  // [UI] The path the board is opened at, at the dialog's start and after every settings load. A
  // shell that can see the path created (a device node, a link to one, the simulator's socket) calls
  // ServerCore::OnDeviceArrival when it is; the default sees nothing, as on Windows, where every
  // device change reaches the dialog anyway.
  virtual void WatchDevicePath(const std::string& /*path*/) {}
};

}  // namespace qvx
