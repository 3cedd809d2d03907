// QVX_Server.exe's shell: the main dialog (template 102) run modally, the tray icon, the popup menu,
// the hold indicator, the calibration display, the screen notice, the message boxes and the about
// box. It draws what ServerCore asks and forwards the dialog's messages to it; it decides nothing.
#pragma once

#include <atomic>
#include <mutex>

#include "app/server_core.h"
#include "app/shell_port.h"
#include "common/dialog_protocol.h"
#include "picture/picture_ex.h"
#include "platform/win32/picture_win32.h"
#include "platform/win32/win32_text.h"

#include <shellapi.h>

namespace qvx::win32 {

// The private messages of the main dialog.
inline constexpr UINT kTrayNotifyMessage = dialog_protocol::kTrayNotify;
inline constexpr UINT kReloadSettingsMessage = dialog_protocol::kReloadSettings;
inline constexpr UINT kCalibrationAdjustMessage = dialog_protocol::kCalibrationAdjust;
// A paint the worker (or the start) asked for: posted, so it also reaches a hidden dialog.
inline constexpr UINT kPaintRequestMessage = WM_APP + 1;
// A device arrival or a wake-up from sleep, taken from the system's broadcast and handled once the
// broadcast has returned: a connection attempt blocks the UI thread for a while.
inline constexpr UINT kDeviceArrivalMessage = WM_APP + 2;
inline constexpr UINT kResumeMessage = WM_APP + 3;

inline constexpr COLORREF kColourKey = RGB(0xFF, 0x00, 0xFF);

class Win32Shell final : public ShellPort {
 public:
  explicit Win32Shell(HINSTANCE instance);
  ~Win32Shell() override;
  Win32Shell(const Win32Shell&) = delete;
  Win32Shell& operator=(const Win32Shell&) = delete;

  // Set once, before RunDialog.
  void SetCore(ServerCore& core) { core_ = &core; }
  // The modal run of the main dialog; returns when it has ended.
  INT_PTR RunDialog();

  void StartTimer(DialogTimer timer, uint32_t periodMs) override;
  void StopTimer(DialogTimer timer) override;
  void AddTrayIcon(TrayIcon icon, const UiText& tip) override;
  void ModifyTrayIcon(TrayIcon icon, const UiText& tip) override;
  void DeleteTrayIcon() override;
  void ShowPopupMenu(const Menu& items, int32_t x, int32_t y) override;
  void ClosePopupMenu() override;
  void RequestPaint() override;
  void HideDialog() override;
  void ShowHoldIndicator(int32_t x, int32_t y) override;
  void HideHoldIndicator() override;
  void ShowCalibrationScreen(const Monitor& monitor) override;
  bool LoadHoldIndicatorAnimation() override;
  void PlayHoldIndicatorAnimation() override;
  void StopHoldIndicatorAnimation() override;
  void ShowScreenNotice(const UiText& text, const Monitor& monitor) override;
  void InvalidateAllWindows() override;
  void ShowMessageBox(const UiText& text) override;
  void ShowAboutBox(const AboutBoxTexts& texts, const Menu& builtInMenu, const Monitor& monitor) override;
  void EndDialog() override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK MessageFilter(int code, WPARAM wParam, LPARAM lParam);

  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  void Paint();
  // The tray record's icon and tip; the caller holds trayMutex_.
  void FillTrayRecord(TrayIcon icon, const UiText& tip);
  void SetInputTransparent(bool transparent);

  HINSTANCE instance_;
  ServerCore* core_ = nullptr;
  std::atomic<HWND> dialog_{nullptr};
  HWND picture_ = nullptr;
  WNDPROC pictureBaseProc_ = nullptr;
  HHOOK filter_ = nullptr;
  HICON appIcon_ = nullptr;
  HBRUSH keyBrush_ = nullptr;
  UINT taskbarCreated_ = 0;
  // Whether the dialog may be shown now: the dialog box shows itself when its queue first empties,
  // which must not undo the first paint's hide.
  std::atomic<bool> visibleWanted_{false};
  bool menuOpen_ = false;

  std::mutex trayMutex_;
  NOTIFYICONDATAA tray_{};
  bool trayAdded_ = false;

  Win32PicturePlatform picturePlatform_;
  Win32ThreadPlatform threadPlatform_;
  picture::CPictureEx holdPicture_;
};

}  // namespace qvx::win32
