// A shell that draws nothing and prints what a real one would show, one effect line each: the
// replay's and the log program's. What depends on their clocks (the timers, when a paint runs, the
// end of the run) is left to them.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/effect_log.h"
#include "app/server_core.h"
#include "app/shell_port.h"
#include "calibration/calibration_procedure.h"
#include "platform/autorun_port.h"
#include "platform/clock.h"
#include "platform/desktop_port.h"
#include "platform/message_box.h"

namespace qvx {

class LoggingShell : public ShellPort {
 public:
  LoggingShell(EffectLog& log, bool tips) : log_(log), tips_(tips) {}

  void AddTrayIcon(TrayIcon, const UiText& tip) override {
    if (tips_) log_.Tip(tip.bytes);
  }
  void ModifyTrayIcon(TrayIcon icon, const UiText& tip) override {
    log_.Tray(icon == TrayIcon::Connected ? 1 : 0);
    if (tips_) log_.Tip(tip.bytes);
  }
  void DeleteTrayIcon() override {}
  void ShowPopupMenu(const Menu& items, int32_t x, int32_t y) override {
    CloseOpenMenu();  // a new popup takes the place of one still open
    log_.PopupMenu(items, x, y);
    menuOpen_ = true;
  }
  void ClosePopupMenu() override { CloseOpenMenu(); }
  // The worker's paint requests are printed; the paint itself runs when the UI thread is free.
  void RequestPaint() override {
    log_.Paint();
    PostPaint();
  }
  void HideDialog() override { log_.Hide(); }
  void ShowHoldIndicator(int32_t x, int32_t y) override { log_.Indicator(x, y); }
  void HideHoldIndicator() override { log_.IndicatorHide(); }
  void ShowCalibrationScreen(const Monitor& monitor) override {
    calibrationOrigin_ = {monitor.x, monitor.y};
    PostPaint();
  }
  bool LoadHoldIndicatorAnimation() override { return true; }
  void PlayHoldIndicatorAnimation() override {
    if (animation_) log_.Animation(true);
  }
  void StopHoldIndicatorAnimation() override {
    if (animation_) log_.Animation(false);
  }
  // Prints the hold indicator's animation starting and stopping too (the replay's --animation).
  void LogAnimation(bool on) { animation_ = on; }
  void ShowScreenNotice(const UiText& text, const Monitor&) override { log_.Notice(text.bytes); }
  void InvalidateAllWindows() override { log_.Invalidate(); }
  void ShowMessageBox(const UiText& text) override { log_.Message(kMessageBoxCaption, text.bytes); }
  void ShowAboutBox(const AboutBoxTexts& texts, const Menu&, const Monitor&) override {
    log_.About(texts.info.bytes, texts.version);
  }

  // A command chosen while the popup is open closes it first.
  void CloseOpenMenu() {
    if (menuOpen_) log_.MenuClose();
    menuOpen_ = false;
  }

 protected:
  // ServerCore::OnPaint is to run on the UI thread as soon as it is free.
  virtual void PostPaint() = 0;

  struct Origin {
    int32_t x = 0;
    int32_t y = 0;
  };
  EffectLog& log_;
  Origin calibrationOrigin_;  // the desktop point of the calibration canvas's (0, 0)

 private:
  const bool tips_;
  bool animation_ = false;
  bool menuOpen_ = false;  // UI thread only
};

// A printing shell whose UI thread is a loop of the program's own: each RunDue runs the timers
// that have come due and the paint the worker asked for (the calibration screen is not drawn).
// A loop that blocks between passes waits at most MsUntilDue and is woken by the wake-up it gave
// WakeWith when a paint is posted from another thread.
// EffectObserver prints the RunState changes, the shortcut codes and the calibration saves.
class LoopLoggingShell : public LoggingShell, public EffectObserver {
 public:
  LoopLoggingShell(EffectLog& log, Clock& clock, bool tips) : LoggingShell(log, tips), clock_(clock) {}

  void StartTimer(DialogTimer timer, uint32_t periodMs) override {
    timers_[DialogTimerIndex(timer)] = Timer{true, clock_.GetTickCount(), periodMs};
  }
  void StopTimer(DialogTimer timer) override { timers_[DialogTimerIndex(timer)].running = false; }
  void EndDialog() override { ended_ = true; }

  void RunStateChanged(RunStateValue value) override { log_.State(value); }
  void ShortcutAction(int code) override { log_.Shortcut(code); }
  void CalibrationSaved() override { log_.Save(); }
  void IdentifyPage(int number) override { log_.Identify(number); }
  void CalibrateOn(int number) override { log_.CalibrateOn(number); }

  // One pass of the UI thread's loop.
  void RunDue(ServerCore& core) {
    const uint32_t now = clock_.GetTickCount();
    for (const DialogTimerRow& row : kDialogTimers) {
      Timer& t = timers_[DialogTimerIndex(row.timer)];
      if (!t.running || now - t.start < t.periodMs) continue;
      t.start += t.periodMs;
      core.OnTimer(row.timer);
    }
    if (paintDue_.exchange(false)) {
      NoCanvas canvas;
      core.OnPaint(canvas);
    }
  }
  bool ended() const { return ended_; }
  void PostFirstPaint() { PostPaint(); }

  static constexpr uint32_t kNothingDue = UINT32_MAX;
  // How long the next pass may wait: 0 when a paint or a timer is due now, kNothingDue when no timer
  // runs and no paint is due.
  uint32_t MsUntilDue() const {
    if (paintDue_.load()) return 0;
    const uint32_t now = clock_.GetTickCount();
    uint32_t wait = kNothingDue;
    for (const Timer& t : timers_) {
      if (!t.running) continue;
      const uint32_t elapsed = now - t.start;
      wait = std::min(wait, elapsed >= t.periodMs ? 0u : t.periodMs - elapsed);
    }
    return wait;
  }
  // Set before the worker starts; called on the posting thread after each paint is posted.
  void WakeWith(std::function<void()> wake) { wake_ = std::move(wake); }

 protected:
  void PostPaint() override {
    paintDue_ = true;
    if (wake_) wake_();
  }

 private:
  struct Timer {
    bool running = false;
    uint32_t start = 0;
    uint32_t periodMs = 0;
  };
  struct NoCanvas final : CalibrationCanvas {
    void FillBlack(int32_t, int32_t) override {}
    void Line(int32_t, int32_t, int32_t, int32_t) override {}
    void Circle(int32_t, int32_t, int32_t, int32_t) override {}
    void Text(int32_t, int32_t, int32_t, int32_t, const UiText&) override {}
  };

  Clock& clock_;
  std::array<Timer, kDialogTimers.size()> timers_{};
  std::atomic<bool> paintDue_{false};
  std::function<void()> wake_;
  bool ended_ = false;
};

// The drawing program as the log sees it: no window, its main window only, or its screen window in
// front; messages posted and programs started are printed.
class LoggingDesktop final : public DesktopPort {
 public:
  enum class Drawing : uint8_t { None, Main, Screen };
  static constexpr Window kMainWindow = 1;
  static constexpr Window kScreenWindow = 2;

  LoggingDesktop(EffectLog& log, int32_t screenWidth, int32_t screenHeight)
      : log_(log), monitors_{Monitor{0, 0, screenWidth, screenHeight}} {}

  void SetDrawing(Drawing drawing) { drawing_ = drawing; }
  // A desktop whose cursor cannot be read, as a Wayland session's.
  void SetCursorReadable(bool readable) { cursorReadable_ = readable; }
  void SetCursor(int32_t x, int32_t y) {
    cursorX_ = x;
    cursorY_ = y;
  }
  // The primary's size; the other monitors stay.
  void SetScreenSize(int32_t width, int32_t height) {
    std::lock_guard lock(monitorsMutex_);
    monitors_.front().width = width;
    monitors_.front().height = height;
  }
  // The primary first; none leaves the list as it was.
  void SetMonitors(std::vector<Monitor> monitors) {
    if (monitors.empty()) return;
    std::lock_guard lock(monitorsMutex_);
    monitors_ = std::move(monitors);
  }

  Window FindWindowByClass(const char*) override { return drawing_ == Drawing::Screen ? kScreenWindow : 0; }
  Window FindWindowByTitle(const char*) override { return drawing_ != Drawing::None ? kMainWindow : 0; }
  Window GetForegroundWindow() override { return drawing_ == Drawing::Screen ? kScreenWindow : 0; }
  void PostMessage(Window, uint32_t, uintptr_t wParam, intptr_t) override { log_.Post(wParam); }
  void StartProgram(const std::string& file, const std::string& parameters, int show) override {
    log_.Launch(file, parameters, show);
  }
  void GetCursorPos(int32_t& x, int32_t& y) override {
    x = cursorX_;
    y = cursorY_;
  }
  bool CanReadCursor() override { return cursorReadable_; }
  std::vector<Monitor> GetMonitors() override {
    std::lock_guard lock(monitorsMutex_);
    return monitors_;
  }

 private:
  EffectLog& log_;
  // The worker asks for the windows while the UI thread may change them.
  std::atomic<Drawing> drawing_{Drawing::None};
  std::atomic<int32_t> cursorX_{0}, cursorY_{0};
  std::atomic<bool> cursorReadable_{true};
  std::mutex monitorsMutex_;
  std::vector<Monitor> monitors_;
};

// The start-with-the-system entry, held in memory and printed.
class LoggingAutoRun final : public AutoRunPort {
 public:
  LoggingAutoRun(EffectLog& log, bool registered, bool refused)
      : log_(log), registered_(registered), refused_(refused) {}

  bool IsRegistered() override { return registered_; }
  bool Register(const std::string& command) override {
    if (refused_) return Failed();
    log_.AutoRunSet(command);
    registered_ = true;
    return true;
  }
  bool Unregister() override {
    if (refused_) return Failed();
    log_.AutoRunDelete();
    registered_ = false;
    return true;
  }

 private:
  bool Failed() {
    log_.AutoRunFailed();
    return false;
  }

  EffectLog& log_;
  bool registered_;
  bool refused_;
};

}  // namespace qvx
