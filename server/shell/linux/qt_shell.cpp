#include "shell/linux/qt_shell.h"

#include <QAbstractNativeEventFilter>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <xcb/xproto.h>

#include "app/server_core.h"
#include "app/worker_runner.h"
#include "picture/picture_ex.h"
#include "picture/std_threads.h"
#include "platform/linux/autorun_xdg.h"
#include "platform/linux/device_arrival_watch.h"
#include "platform/linux/spawn_program.h"
#include "platform/linux/x11_desktop.h"
#include "platform/thread_priority.h"
#include "common/resource_ids.h"
#include "shell/linux/command_inbox.h"
#include "shell/linux/qt_picture.h"
#if QVX_HAVE_QT_DBUS
#include "shell/linux/qt_resume_watch.h"
#endif
#include "shell/linux/qt_widgets.h"
#if QVX_HAVE_WAYLAND
#include "platform/linux/wayland_globals.h"
#include "shell/linux/layer_shell_overlay.h"
#endif

namespace qvx {
namespace {

constexpr int kSignalPollMs = 10;

// A Wayland session: the windows of other programs and the cursor are the compositor's secret.
bool IsWaylandSession() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland != nullptr && wayland[0] != '\0';
}

// On Wayland no window of another program can be looked up: the drawing program counts as absent.
class WindowlessDesktop final : public DesktopPort {
 public:
  explicit WindowlessDesktop(bool cursorReadable) : cursorReadable_(cursorReadable) {}
  Window FindWindowByClass(const char*) override { return 0; }
  Window FindWindowByTitle(const char*) override { return 0; }
  Window GetForegroundWindow() override { return 0; }
  void PostMessage(Window, uint32_t, uintptr_t, intptr_t) override {}
  void StartProgram(const std::string& file, const std::string& parameters, int) override {
    SpawnProgram(file, parameters);
  }
  // The core asks for these on the UI thread only.
  void GetCursorPos(int32_t& x, int32_t& y) override {
    const QPoint p = QCursor::pos();
    x = p.x();
    y = p.y();
  }
  // Qt's answer on Wayland is only where the cursor last crossed one of the server's windows.
  bool CanReadCursor() override { return cursorReadable_; }
  std::vector<Monitor> GetMonitors() override { return DeviceMonitors(); }

 private:
  bool cursorReadable_;
};

// The X11 desktop with the monitors as Qt's screens know them (its own answer is the root window
// alone); the core asks for them on the UI thread only.
class ScreensDesktop final : public DesktopPort {
 public:
  ScreensDesktop(std::unique_ptr<DesktopPort> inner, bool cursorReadable)
      : inner_(std::move(inner)), cursorReadable_(cursorReadable) {}
  Window FindWindowByClass(const char* className) override { return inner_->FindWindowByClass(className); }
  Window FindWindowByTitle(const char* title) override { return inner_->FindWindowByTitle(title); }
  Window GetForegroundWindow() override { return inner_->GetForegroundWindow(); }
  void PostMessage(Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    inner_->PostMessage(window, message, wParam, lParam);
  }
  void StartProgram(const std::string& file, const std::string& parameters, int show) override {
    inner_->StartProgram(file, parameters, show);
  }
  void GetCursorPos(int32_t& x, int32_t& y) override { inner_->GetCursorPos(x, y); }
  // Through XWayland the pointer is known only while it is over an X window.
  bool CanReadCursor() override { return cursorReadable_; }
  std::vector<Monitor> GetMonitors() override { return DeviceMonitors(); }

 private:
  std::unique_ptr<DesktopPort> inner_;
  bool cursorReadable_;
};

// The messages other programs send the dialog on Windows, taken on X11 as ClientMessages to any of
// the server's windows (titled "QVX_Server"): the settings reload, the calibration adjustment
// (data.l[0] the action, data.l[1] the monitor) and WM_COMMAND (the command id in data.l[0]'s low
// word, 32770 among them).
class WindowMessageFilter final : public QAbstractNativeEventFilter {
 public:
  explicit WindowMessageFilter(ServerCore& core)
      : core_(core),
        command_(InternX11Atom(dialog_protocol::ClientMessageType(dialog_protocol::kCommand))),
        reload_(InternX11Atom(dialog_protocol::ClientMessageType(dialog_protocol::kReloadSettings))),
        adjust_(InternX11Atom(dialog_protocol::ClientMessageType(dialog_protocol::kCalibrationAdjust))) {}

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->format != 32 || client->type == 0) return false;
    const uint32_t value = client->data.data32[0];
    if (client->type == reload_) {
      core_.OnReloadSettings();
    } else if (client->type == adjust_) {
      if (const std::optional<CalibrationAdjust> action = DecodeCalibrationAdjust(value)) {
        core_.OnCalibrationAdjust(*action, client->data.data32[1]);
      }
    } else if (client->type == command_) {
      core_.OnCommand(value & 0xFFFF);
    } else {
      return false;
    }
    return true;
  }

 private:
  ServerCore& core_;
  const uint32_t command_;
  const uint32_t reload_;
  const uint32_t adjust_;
};

class QtShell final : public ShellPort {
 public:
  QtShell()
      : picturePlatform_([this] {
          // A hidden indicator takes its frame when it is shown.
          Post([this] {
            if (indicatorWanted_) ShowIndicatorFrame();
          });
        }),
        picture_(picturePlatform_, threads_),
        calibration_([this](CalibrationCanvas& canvas) { core_->OnPaint(canvas); },
                     [this](KeyTransition key, DialogKey which) { core_->OnKeyMessage(key, which); }) {
    for (const DialogTimerRow& row : kDialogTimers) {
      const DialogTimer timer = row.timer;
      QObject::connect(&timers_[DialogTimerIndex(timer)], &QTimer::timeout, &context_,
                       [this, timer] { core_->OnTimer(timer); });
    }
    // Screens come, go and change while the program runs; a burst of signals is one change.
    displayChange_.setSingleShot(true);
    QObject::connect(&displayChange_, &QTimer::timeout, &context_, [this] { core_->OnDisplayChange(); });
    // On Qt's wayland platform a menu cannot be popped up at a point: the tray's host (a
    // StatusNotifierItem host) draws the menu at its icon from the exported one.
    hostDrawsMenu_ = QGuiApplication::platformName() == QLatin1String("wayland");
    QObject::connect(&hostMenu_, &QMenu::aboutToShow, &context_, [this] { SyncHostMenu(); });
    QObject::connect(&tray_, &QSystemTrayIcon::activated, &context_, [this](QSystemTrayIcon::ActivationReason r) {
      if (r == QSystemTrayIcon::DoubleClick) core_->OnTrayNotify(kTrayIconId, tray_message::kLeftButtonDoubleClick);
      if (r == QSystemTrayIcon::Context) core_->OnTrayNotify(kTrayIconId, tray_message::kRightButtonUp);
      if (r == QSystemTrayIcon::Trigger) core_->OnTrayNotify(kTrayIconId, tray_message::kLeftButtonUp);
    });
  }
  ~QtShell() override { picture_.OnDestroy(); }
  // The device path's watch wakes the event loop; the core decides whether to connect.
  void WatchArrivals() {
    if (arrivalWatch_.fd() < 0) return;
    arrivalNotifier_ = std::make_unique<QSocketNotifier>(arrivalWatch_.fd(), QSocketNotifier::Read);
    QObject::connect(arrivalNotifier_.get(), &QSocketNotifier::activated, &context_, [this] {
      if (arrivalWatch_.TakeArrivals()) core_->OnDeviceArrival();
    });
  }
  QtShell(const QtShell&) = delete;
  QtShell& operator=(const QtShell&) = delete;

  void Attach(ServerCore& core) { core_ = &core; }
#if QVX_HAVE_WAYLAND
  // On Qt's wayland platform the hold indicator and the notice are layer surfaces, which stand at a
  // point where a window cannot be placed; the windows stay unused.
  bool UseLayerShell(std::string& why) {
    indicatorOverlay_ = LayerShellOverlay::Open("qvx-hold-indicator", why);
    if (indicatorOverlay_) noticeOverlay_ = LayerShellOverlay::Open("qvx-notice", why);
    if (!noticeOverlay_) indicatorOverlay_.reset();
    return indicatorOverlay_ != nullptr;
  }
#endif
  // From now on the desktop's screen signals reach the core.
  void WatchScreens() {
    const auto watch = [this](QScreen* screen) {
      QObject::connect(screen, &QScreen::geometryChanged, &context_, [this] { displayChange_.start(0); });
      QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, &context_, [this] { displayChange_.start(0); });
    };
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    QObject::connect(qApp, &QGuiApplication::screenAdded, &context_, [this, watch](QScreen* screen) {
      watch(screen);
      displayChange_.start(0);
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, &context_, [this] { displayChange_.start(0); });
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, &context_, [this] { displayChange_.start(0); });
  }
  // A window of the dialog's title exists from the start, so other programs can find the server.
  void CreateMessageWindow() {
    messageWindow_.setWindowTitle(dialog_protocol::kWindowTitle);
    messageWindow_.winId();
  }
  void PostFirstPaint() { RequestPaint(); }

  void StartTimer(DialogTimer timer, uint32_t periodMs) override {
    timers_[DialogTimerIndex(timer)].start(static_cast<int>(periodMs));
  }
  void StopTimer(DialogTimer timer) override { timers_[DialogTimerIndex(timer)].stop(); }

  void AddTrayIcon(TrayIcon icon, const UiText& tip) override {
    SetTray(icon, ToQString(tip));
    if (hostDrawsMenu_ && tray_.contextMenu() == nullptr) {
      SyncHostMenu();
      tray_.setContextMenu(&hostMenu_);
    }
    // The icon is still asked for: a panel that starts after the server may take it.
    if (!trayAbsenceSaid_ && !QSystemTrayIcon::isSystemTrayAvailable()) {
      trayAbsenceSaid_ = true;
      std::fprintf(stderr,
                   "qvx_server: tray: no StatusNotifierItem watcher and no X tray: no tray icon (the board still "
                   "works; qvx_server --command NAME sends the menu's commands)\n");
    }
    tray_.show();
  }
  void ModifyTrayIcon(TrayIcon icon, const UiText& tip) override {
    const QString text = ToQString(tip);
    Post([this, icon, text] { SetTray(icon, text); });
  }
  void DeleteTrayIcon() override { tray_.hide(); }

  void ShowPopupMenu(const Menu& items, int32_t x, int32_t y) override {
    if (hostDrawsMenu_) {
      SyncHostMenu();  // a host that asks for the menu at a point draws the exported one there
      return;
    }
    ClosePopupMenu();
    menu_ = new QMenu;
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    menu_->setWindowTitle("QVX_Server menu");
    // The command runs once the menu has closed, as after TrackPopupMenu.
    FillMenu(*menu_, items, [this](uint32_t id) { Post([this, id] { core_->OnCommand(id); }); });
    menu_->popup(QPoint(x, y));
  }
  void ClosePopupMenu() override {
    if (menu_) menu_->close();
    menu_ = nullptr;
  }

  void RequestPaint() override { Post([this] { Paint(); }); }
  void HideDialog() override {
    Post([this] {
      if (calibration_.isVisible()) calibration_.releaseKeyboard();
      calibration_.hide();
      HideIndicator();
    });
  }
  void ShowHoldIndicator(int32_t x, int32_t y) override {
    indicatorX_ = x;
    indicatorY_ = y;
    indicatorWanted_ = true;
    if (OnLayerShell()) {
      ShowIndicatorFrame();
      return;
    }
    indicator_.PlaceAt(x, y);
    ShowIndicatorFrame();
    if (indicator_.isVisible()) indicator_.raise();
  }
  void HideHoldIndicator() override { HideIndicator(); }
  void ShowCalibrationScreen(const Monitor& monitor) override {
    HideIndicator();
    if (QGuiApplication::platformName().startsWith("wayland")) {
      ShowFullScreenOn(monitor);
      return;
    }
    // Without a window manager a full-screen request keeps the default size: the geometry comes first.
    calibration_.setGeometry(LogicalRect(monitor));
    calibration_.show();
    calibration_.raise();
    calibration_.activateWindow();
    calibration_.grabKeyboard();
    calibration_.update();
  }
  bool LoadHoldIndicatorAnimation() override {
    if (!picture_.LoadResourcePicture(picture::ResourceName::Id(resources::kHoldIndicatorGif),
                                      resources::kGifResourceType)) {
      return false;
    }
    picture_.SetBackgroundColor(HoldIndicatorWindow::kColourKey);
    return true;
  }
  void PlayHoldIndicatorAnimation() override {
    picture_.Rewind();
    picture_.Play();
  }
  void StopHoldIndicatorAnimation() override { picture_.StopAnimation(); }

  void ShowScreenNotice(const UiText& text, const Monitor& monitor) override {
#if QVX_HAVE_WAYLAND
    if (noticeOverlay_) {
      const Monitor at = NoticeWindow::PlaceOn(monitor);
      noticeOverlay_->Show(NoticeWindow::Render(ToQString(text), QSize(at.width, at.height)), at.x, at.y);
      return;
    }
#endif
    notice_.ShowText(ToQString(text), monitor);
  }
  void InvalidateAllWindows() override {
    HideNotice();
    if (calibration_.isVisible()) calibration_.update();
  }
  void ShowMessageBox(const UiText& text) override {
    QMessageBox box(QMessageBox::NoIcon, kMessageBoxCaption, ToQString(text), QMessageBox::Ok);
    box.exec();
  }
  void ShowAboutBox(const AboutBoxTexts& texts, const Menu& builtInMenu, const Monitor& monitor) override {
    AboutBox box(texts, builtInMenu);
    box.adjustSize();
    const QRect on = LogicalRect(monitor);
    box.move(on.center() - QPoint(box.width() / 2, box.height() / 2));
    box.exec();
  }

  void EndDialog() override {
    ClosePopupMenu();
    for (QTimer& t : timers_) t.stop();
    calibration_.hide();
    HideIndicator();
    HideNotice();
    picture_.StopAnimation();
    QCoreApplication::exit(0);
  }

  void WatchDevicePath(const std::string& path) override { arrivalWatch_.Watch(path); }

 private:
  // Runs `f` on the UI thread once it is free; safe from any thread, and never waits.
  template <typename F>
  void Post(F f) {
    QMetaObject::invokeMethod(&context_, std::move(f), Qt::QueuedConnection);
  }

  // A state set again as it is (each connection sets it twice) changes nothing on the screen, and
  // would only redraw the docked icon.
  // The exported menu as the core's is now; rebuilt only when it changed, so that a host that
  // already shows it is not told of a new layout for nothing.
  void SyncHostMenu() {
    const Menu& items = core_->TrayMenuOpening();
    if (items == hostMenuItems_ && !hostMenu_.isEmpty()) return;
    hostMenuItems_ = items;
    hostMenu_.clear();
    // The submenus and radio groups of the last fill are the menu's children.
    for (QObject* child : hostMenu_.children()) {
      if (qobject_cast<QMenu*>(child) != nullptr || qobject_cast<QActionGroup*>(child) != nullptr) child->deleteLater();
    }
    FillMenu(hostMenu_, items, [this](uint32_t id) {
      Post([this, id] {
        core_->OnCommand(id);
        SyncHostMenu();  // its check marks, for the host's next opening
      });
    }, MenuDrawer::TrayHost);
  }
  void SetTray(TrayIcon icon, const QString& tip) {
    if (trayShown_ && icon == trayIcon_ && tip == trayTip_) return;
    tray_.setIcon(QIcon(icon == TrayIcon::Connected ? ":/qvx/tray_connected.ico" : ":/qvx/tray_disconnected.ico"));
    tray_.setToolTip(tip);
    trayShown_ = true;
    trayIcon_ = icon;
    trayTip_ = tip;
  }

  void Paint() {
    if (calibration_.isVisible()) {
      calibration_.update();  // its paint draws through the core
      return;
    }
    NoCanvas canvas;
    core_->OnPaint(canvas);
  }

  bool OnLayerShell() const {
#if QVX_HAVE_WAYLAND
    return indicatorOverlay_ != nullptr;
#else
    return false;
#endif
  }

  // On the monitor's screen (the one whose corner it shares, else the one that holds its corner),
  // where the compositor gives it the whole output; moved there hidden, as a shown window keeps its
  // output.
  void ShowFullScreenOn(const Monitor& monitor) {
    QScreen* on = nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
      const Monitor m = DeviceRectOf(*screen);
      if (m == monitor) on = screen;
      if (on == nullptr && monitor.x >= m.x && monitor.y >= m.y && monitor.x < m.x + m.width &&
          monitor.y < m.y + m.height) {
        on = screen;
      }
    }
    calibration_.winId();
    QWindow* window = calibration_.windowHandle();
    if (on != nullptr && window != nullptr && window->screen() != on) {
      calibration_.hide();
      window->setScreen(on);
    }
    calibration_.showFullScreen();
    calibration_.raise();
    calibration_.activateWindow();
    calibration_.update();
  }

  // The indicator with the picture's frame; until a frame with something to show has been drawn
  // (the animation starts on a clear picture), it stays unmapped rather than show an empty square.
  void ShowIndicatorFrame() {
#if QVX_HAVE_WAYLAND
    if (indicatorOverlay_) {
      picture_.Paint([this](const picture::Surface& surface) {
        const auto* qtSurface = dynamic_cast<const QtSurface*>(&surface);
        if (qtSurface == nullptr) return;
        const QImage frame =
            KeyedFrame(qtSurface->image().copy(0, 0, picture_.Width(), picture_.Height()), HoldIndicatorWindow::kColourKey);
        if (!frame.isNull()) indicatorOverlay_->Show(frame, indicatorX_, indicatorY_);
      });
      return;
    }
#endif
    bool drawn = false;
    picture_.Paint([this, &drawn](const picture::Surface& surface) {
      const auto* qtSurface = dynamic_cast<const QtSurface*>(&surface);
      if (qtSurface != nullptr) {
        drawn = indicator_.SetFrame(qtSurface->image().copy(0, 0, picture_.Width(), picture_.Height()));
      }
    });
    if (drawn && !indicator_.isVisible()) {
      indicator_.show();
      indicator_.raise();
    }
  }
  void HideIndicator() {
    indicatorWanted_ = false;
    indicator_.hide();
#if QVX_HAVE_WAYLAND
    if (indicatorOverlay_) indicatorOverlay_->Hide();
#endif
  }
  void HideNotice() {
    notice_.hide();
#if QVX_HAVE_WAYLAND
    if (noticeOverlay_) noticeOverlay_->Hide();
#endif
  }

  // Outside a calibration the core draws nothing on the canvas.
  struct NoCanvas final : CalibrationCanvas {
    void FillBlack(int32_t, int32_t) override {}
    void Line(int32_t, int32_t, int32_t, int32_t) override {}
    void Circle(int32_t, int32_t, int32_t, int32_t) override {}
    void Text(int32_t, int32_t, int32_t, int32_t, const UiText&) override {}
  };

  QObject context_;  // the UI thread's receiver of posted calls
  ServerCore* core_ = nullptr;
  std::array<QTimer, kDialogTimers.size()> timers_;
  QTimer displayChange_;
  // The menu a tray host draws itself; outlives the icon that exports it.
  QMenu hostMenu_;
  Menu hostMenuItems_;
  bool hostDrawsMenu_ = false;
  QSystemTrayIcon tray_;
  bool trayShown_ = false;  // trayIcon_ and trayTip_ are what the icon shows
  bool trayAbsenceSaid_ = false;
  TrayIcon trayIcon_ = TrayIcon::Disconnected;
  QString trayTip_;
  QPointer<QMenu> menu_;
  HoldIndicatorWindow indicator_;
  bool indicatorWanted_ = false;  // shown by the core, though maybe not yet mapped
  int32_t indicatorX_ = 0;        // where the core shows it, in device pixels
  int32_t indicatorY_ = 0;
#if QVX_HAVE_WAYLAND
  std::unique_ptr<LayerShellOverlay> indicatorOverlay_;
  std::unique_ptr<LayerShellOverlay> noticeOverlay_;
#endif
  NoticeWindow notice_;
  picture::StdThreadPlatform threads_;
  QtPicturePlatform picturePlatform_;
  picture::CPictureEx picture_;
  CalibrationWindow calibration_;
  QWidget messageWindow_;  // never shown
  DeviceArrivalWatch arrivalWatch_;
  std::unique_ptr<QSocketNotifier> arrivalNotifier_;
};

// What the window platform's choice found: whether QT_QPA_PLATFORM was set here (to be put back once
// the toolkit has read it, as the programs the server starts choose their own), and whether the
// compositor offers a layer shell for what must stand at a point.
struct WindowPlatform {
  bool setHere = false;
  bool layerShell = false;
};

bool CompositorOffersLayerShell() {
#if QVX_HAVE_WAYLAND
  const std::optional<std::set<std::string>> globals = ListWaylandGlobals();
  return globals && globals->count("zwlr_layer_shell_v1") != 0;
#else
  return false;
#endif
}

// On a Wayland session a window cannot be placed, yet the hold indicator and the notice must stand
// at a point: Qt's wayland platform with layer surfaces where the compositor has a layer shell,
// else the windows go through XWayland where there is one.
WindowPlatform ChooseWindowPlatform() {
  if (!IsWaylandSession()) return {};
  const bool layerShell = CompositorOffersLayerShell();
  const char* asked = std::getenv("QT_QPA_PLATFORM");
  if (asked != nullptr && asked[0] != '\0') {
    std::fprintf(stderr, "qvx_server: windows: %s, as QT_QPA_PLATFORM asks\n", asked);
    return {false, layerShell};
  }
  if (layerShell) {
    std::fprintf(stderr, "qvx_server: windows: Wayland, the hold indicator and the notice on the layer shell\n");
    ::setenv("QT_QPA_PLATFORM", "wayland", 1);
    return {true, true};
  }
  const char* x11 = std::getenv("DISPLAY");
  if (x11 != nullptr && x11[0] != '\0' && CanOpenX11Display()) {
    std::fprintf(stderr, "qvx_server: windows: XWayland (%s), where a window can be placed\n", x11);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return {true, false};
  }
  std::fprintf(stderr,
               "qvx_server: windows: Wayland, no XWayland: the hold indicator and the notice cannot be placed\n");
  return {};
}

}  // namespace

int RunDesktopServer(int& argc, char** argv, const ServerParts& parts, SignalBridge& signalBridge) {
  const WindowPlatform platform = ChooseWindowPlatform();
  QApplication app(argc, argv);
  if (platform.setHere) ::unsetenv("QT_QPA_PLATFORM");
  const bool onXcb = QGuiApplication::platformName() == "xcb";
  const bool onWayland = QGuiApplication::platformName().startsWith("wayland");
  QApplication::setQuitOnLastWindowClosed(false);
  ReapChildrenAutomatically();

  std::unique_ptr<DesktopPort> desktop;
  if (onXcb) {
    std::string error;
    desktop = OpenX11Desktop(error);
    if (!desktop) std::fprintf(stderr, "qvx_server: desktop: %s\n", error.c_str());
  }
  const bool cursorReadable = !IsWaylandSession();
  if (desktop) desktop = std::make_unique<ScreensDesktop>(std::move(desktop), cursorReadable);
  if (!desktop) desktop = std::make_unique<WindowlessDesktop>(cursorReadable);
  std::unique_ptr<AutoRunPort> autoRun = MakeXdgAutoRun(AutostartFolder());

  QtShell shell;
#if QVX_HAVE_WAYLAND
  if (platform.layerShell && onWayland) {
    std::string why;
    if (!shell.UseLayerShell(why)) {
      std::fprintf(stderr, "qvx_server: layer shell: %s: the hold indicator and the notice cannot be placed\n",
                   why.c_str());
    }
  }
#else
  static_cast<void>(onWayland);
#endif
  ThreadWorkerRunner runner(RaiseCurrentThreadPriority);
  ServerCore core(ComposeServerPorts(parts, shell, *desktop, *autoRun, runner, nullptr));
  shell.Attach(core);
  shell.WatchArrivals();
#if QVX_HAVE_QT_DBUS
  // The system bus's word that the PC woke; without a bus nothing comes, and timer 1 goes on.
  ResumeWatch resumeWatch([&core] { core.OnResume(); });
#endif
  // `qvx_server --command` where no X window carries it.
  CommandInbox commands;
  std::unique_ptr<QSocketNotifier> commandNotifier;
  if (commands.fd() >= 0) {
    commandNotifier = std::make_unique<QSocketNotifier>(commands.fd(), QSocketNotifier::Read);
    commandNotifier->setEnabled(false);  // until the dialog's initialisation runs
    QObject::connect(commandNotifier.get(), &QSocketNotifier::activated, [&] { commands.Deliver(core); });
  }
  std::unique_ptr<WindowMessageFilter> messages;
  if (onXcb) {
    shell.CreateMessageWindow();
    messages = std::make_unique<WindowMessageFilter>(core);
    app.installNativeEventFilter(messages.get());
  }

  // The signals wake the UI thread through their descriptor; without one they are polled.
  QTimer signalPoll;
  QObject::connect(&signalPoll, &QTimer::timeout, [&] { signalBridge.DeliverFlags(core); });
  std::unique_ptr<QSocketNotifier> signalNotifier;
  if (signalBridge.fd() >= 0) {
    signalNotifier = std::make_unique<QSocketNotifier>(signalBridge.fd(), QSocketNotifier::Read);
    signalNotifier->setEnabled(false);
    QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, [&] { signalBridge.DeliverFromFd(core); });
  }
  // The dialog's initialisation runs in the event loop, as it does inside the modal dialog's run.
  // A signal or a command must work while the start-up's message box is open, too, as the X11
  // window's messages do.
  QTimer::singleShot(0, [&] {
    if (commandNotifier) commandNotifier->setEnabled(true);
    if (signalNotifier) {
      signalNotifier->setEnabled(true);
      // A signal its handler took before the program blocked it is still to be seen once.
      QTimer::singleShot(0, [&] { signalBridge.DeliverFlags(core); });
    } else {
      signalPoll.start(kSignalPollMs);
    }
    core.OnInitDialog();
    shell.WatchScreens();
    shell.PostFirstPaint();  // the dialog's first paint hides it
  });
  return QApplication::exec();
}

}  // namespace qvx
