#include "shell/win32/win32_shell.h"

#include <dbt.h>
#include <windowsx.h>

#include <optional>
#include <string>

#include "shell/win32/menu_render.h"
#include "common/resource_ids.h"

namespace qvx::win32 {
namespace {

constexpr LONG kCaptionMask = static_cast<LONG>(0xFF3FFFFF);  // clears WS_BORDER and WS_DLGFRAME
constexpr BYTE kOpaque = 255;

// The calibration screen: white strokes and text on black.
constexpr int kCalibrationPenWidth = 2;
constexpr COLORREF kCalibrationInk = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kCalibrationField = RGB(0, 0, 0);
constexpr COLORREF kNoticeColour = RGB(0xFF, 0, 0);

// The shell whose dialog the message filter watches: a hook procedure has no data of its own, and
// the process has one main dialog.
Win32Shell* g_filterShell = nullptr;

void SetText(HWND window, int control, const UiText& text) {
  CallWithText(
      text, [&](const char* ansi, int) { return ::SetDlgItemTextA(window, control, ansi); },
      [&](const wchar_t* wide, int) { return ::SetDlgItemTextW(window, control, wide); });
}

// The calibration screen on the dialog's device context.
class GdiCalibrationCanvas final : public CalibrationCanvas {
 public:
  explicit GdiCalibrationCanvas(HWND window)
      : window_(window), dc_(::GetDC(window)), pen_(::CreatePen(PS_SOLID, kCalibrationPenWidth, kCalibrationInk)) {
    if (dc_ != nullptr && pen_ != nullptr) previousPen_ = ::SelectObject(dc_, pen_);
  }
  ~GdiCalibrationCanvas() override {
    if (dc_ != nullptr) {
      if (previousPen_ != nullptr) ::SelectObject(dc_, previousPen_);
      ::ReleaseDC(window_, dc_);
    }
    if (pen_ != nullptr) ::DeleteObject(pen_);
  }
  GdiCalibrationCanvas(const GdiCalibrationCanvas&) = delete;
  GdiCalibrationCanvas& operator=(const GdiCalibrationCanvas&) = delete;

  void FillBlack(int32_t width, int32_t height) override {
    if (dc_ == nullptr) return;
    ::SetBkColor(dc_, kCalibrationField);
    const RECT field{0, 0, width, height};
    ::ExtTextOutA(dc_, 0, 0, ETO_OPAQUE, &field, nullptr, 0, nullptr);
  }
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    if (dc_ == nullptr) return;
    ::MoveToEx(dc_, x1, y1, nullptr);
    ::LineTo(dc_, x2, y2);
  }
  void Circle(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
    if (dc_ == nullptr) return;
    // Equal start and end points on the right of the box: the whole ellipse.
    const int32_t cy = (top + bottom) / 2;
    ::Arc(dc_, left, top, right, bottom, right, cy, right, cy);
  }
  void Text(int32_t centreX, int32_t top, int32_t fontHeight, int32_t maxWidth, const UiText& text) override {
    if (dc_ == nullptr) return;
    ::SetTextColor(dc_, kCalibrationInk);
    ::SetBkColor(dc_, kCalibrationField);
    ::SetBkMode(dc_, OPAQUE);
    // A line too wide for the monitor is made smaller until it fits, so all of it stays on screen.
    int height = fontHeight > 1 ? fontHeight : 1;
    for (;;) {
      HFONT font = ::CreateFontA(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
      const HGDIOBJ previous = font != nullptr ? ::SelectObject(dc_, font) : nullptr;
      SIZE size{};
      CallWithText(
          text, [&](const char* ansi, int length) { return ::GetTextExtentPoint32A(dc_, ansi, length, &size); },
          [&](const wchar_t* wide, int length) { return ::GetTextExtentPoint32W(dc_, wide, length, &size); });
      const bool fits = size.cx <= maxWidth || height <= 1;
      if (fits) {
        const int x = centreX - size.cx / 2;
        CallWithText(
            text, [&](const char* ansi, int length) { return ::TextOutA(dc_, x, top, ansi, length); },
            [&](const wchar_t* wide, int length) { return ::TextOutW(dc_, x, top, wide, length); });
      }
      if (previous != nullptr) ::SelectObject(dc_, previous);
      if (font != nullptr) ::DeleteObject(font);
      if (fits) return;
      height = height * 9 / 10 > 1 ? height * 9 / 10 : 1;
    }
  }

 private:
  HWND window_;
  HDC dc_;
  HPEN pen_;
  HGDIOBJ previousPen_ = nullptr;
};

struct AboutContext {
  const AboutBoxTexts& texts;
  const Menu& menu;
  Monitor monitor;  // the box is centred on it
};

INT_PTR CALLBACK AboutProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      ::SetWindowLongPtrA(box, DWLP_USER, lParam);
      const auto* context = reinterpret_cast<const AboutContext*>(lParam);
      SetText(box, resources::kAboutVersionControl, UiText(context->texts.version));
      SetText(box, resources::kAboutInfoControl, context->texts.info);
      RECT r{};
      if (::GetWindowRect(box, &r)) {
        const Monitor& m = context->monitor;
        ::SetWindowPos(box, nullptr, m.x + (m.width - (r.right - r.left)) / 2, m.y + (m.height - (r.bottom - r.top)) / 2,
                       0, 0, SWP_NOSIZE | SWP_NOZORDER);
      }
      if (!context->texts.okButton.bytes.empty()) SetText(box, IDOK, context->texts.okButton);
      return TRUE;
    }
    case WM_CONTEXTMENU: {
      const auto* context = reinterpret_cast<const AboutContext*>(::GetWindowLongPtrA(box, DWLP_USER));
      if (context == nullptr) return FALSE;
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (point.x == -1 && point.y == -1) {  // from the keyboard
        RECT client{};
        ::GetClientRect(box, &client);
        point = POINT{client.left, client.top};
        ::ClientToScreen(box, &point);
        point.x += kKeyboardMenuInset;
        point.y += kKeyboardMenuInset;
      }
      HWND owner = box;
      while ((::GetWindowLongA(owner, GWL_STYLE) & WS_CHILD) != 0) owner = ::GetParent(owner);
      if (HMENU menu = BuildPopupMenu(context->menu)) {
        ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, point.x, point.y, 0, owner, nullptr);
        ::DestroyMenu(menu);
      }
      return TRUE;
    }
    case WM_COMMAND:
      // Only the box's own buttons end it; a choice in its context menu does nothing.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(box, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// WM_PAINT of the picture control: copies the picture from the GDI surface the platform made.
void PaintPicture(const picture::CPictureEx& picture, HDC target) {
  picture.Paint([&](const picture::Surface& surface) {
    if (const auto* gdi = dynamic_cast<const GdiSurface*>(&surface)) gdi->CopyTo(target, picture.Width(), picture.Height());
  });
}

}  // namespace

Win32Shell::Win32Shell(HINSTANCE instance)
    : instance_(instance), picturePlatform_(instance), holdPicture_(picturePlatform_, threadPlatform_) {
  appIcon_ = ::LoadIconA(instance, MAKEINTRESOURCEA(resources::kAppIcon));
  keyBrush_ = ::CreateSolidBrush(kColourKey);
}

Win32Shell::~Win32Shell() {
  if (keyBrush_ != nullptr) ::DeleteObject(keyBrush_);
}

INT_PTR Win32Shell::RunDialog() {
  return ::DialogBoxParamA(instance_, MAKEINTRESOURCEA(resources::kMainDialog), nullptr, &DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK Win32Shell::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* shell = reinterpret_cast<Win32Shell*>(lParam);
    ::SetWindowLongPtrA(window, DWLP_USER, lParam);
    shell->dialog_ = window;
  }
  auto* shell = reinterpret_cast<Win32Shell*>(::GetWindowLongPtrA(window, DWLP_USER));
  if (shell == nullptr) return FALSE;
  return shell->OnMessage(message, wParam, lParam);
}

INT_PTR Win32Shell::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND dialog = dialog_;
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;
    case WM_WINDOWPOSCHANGING:
      if (!visibleWanted_) reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
      return FALSE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      ::BeginPaint(dialog, &ps);
      ::EndPaint(dialog, &ps);
      Paint();
      return TRUE;
    }
    case kPaintRequestMessage:
      Paint();
      return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<INT_PTR>(keyBrush_);
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(appIcon_);
    case WM_TIMER:
      if (const std::optional<DialogTimer> timer = DialogTimerOfId(wParam)) core_->OnTimer(*timer);
      return TRUE;
    case WM_COMMAND:
      core_->OnCommand(LOWORD(wParam));
      return TRUE;
    case kTrayNotifyMessage:
      core_->OnTrayNotify(wParam, LOWORD(lParam));
      ::SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
      return TRUE;
    case kReloadSettingsMessage:
      core_->OnReloadSettings();
      ::SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
      return TRUE;
    case kCalibrationAdjustMessage:
      if (const std::optional<CalibrationAdjust> action = DecodeCalibrationAdjust(wParam)) {
        core_->OnCalibrationAdjust(*action, static_cast<CalibrationMonitorNumber>(lParam));
      }
      ::SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
      return TRUE;
    case WM_DISPLAYCHANGE:
    case WM_DPICHANGED:
      core_->OnDisplayChange();
      return FALSE;
    case WM_DEVICECHANGE:
      if (wParam == DBT_DEVNODES_CHANGED || wParam == DBT_DEVICEARRIVAL) {
        ::PostMessageA(dialog, kDeviceArrivalMessage, 0, 0);
      }
      ::SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case kDeviceArrivalMessage:
      core_->OnDeviceArrival();
      return TRUE;
    case WM_POWERBROADCAST:
      if (wParam == PBT_APMRESUMEAUTOMATIC) ::PostMessageA(dialog, kResumeMessage, 0, 0);
      ::SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case kResumeMessage:
      core_->OnResume();
      return TRUE;
    case WM_CLOSE:
      core_->OnClose();
      return TRUE;
    case WM_DESTROY:
      holdPicture_.OnDestroy();
      DeleteTrayIcon();
      if (filter_ != nullptr) ::UnhookWindowsHookEx(filter_);
      filter_ = nullptr;
      g_filterShell = nullptr;
      return FALSE;
    default:
      if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        // The shell restarted: the icon is the program's only interface, so it comes back.
        std::lock_guard lock(trayMutex_);
        if (trayAdded_) ::Shell_NotifyIconA(NIM_ADD, &tray_);
        return TRUE;
      }
      return FALSE;
  }
}

void Win32Shell::OnInitDialog() {
  const HWND dialog = dialog_;
  picture_ = ::GetDlgItem(dialog, resources::kHoldPictureControl);
  if (picture_ != nullptr) {
    ::SetWindowLongPtrA(picture_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    pictureBaseProc_ = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(picture_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PictureProc)));
    picturePlatform_.Attach(picture_);
  }
  // No caption, no taskbar button, magenta transparent.
  ::SetWindowLongA(dialog, GWL_STYLE, ::GetWindowLongA(dialog, GWL_STYLE) & kCaptionMask);
  LONG ex = ::GetWindowLongA(dialog, GWL_EXSTYLE);
  ex = (ex & ~static_cast<LONG>(WS_EX_APPWINDOW)) | WS_EX_TOOLWINDOW;
  ::SetWindowLongA(dialog, GWL_EXSTYLE, ex);
  ::SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  ::SetWindowLongA(dialog, GWL_EXSTYLE, ex | WS_EX_LAYERED);
  ::SetLayeredWindowAttributes(dialog, kColourKey, kOpaque, LWA_COLORKEY);
  ::SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(appIcon_));
  ::SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(appIcon_));

  taskbarCreated_ = ::RegisterWindowMessageA("TaskbarCreated");
  g_filterShell = this;
  filter_ = ::SetWindowsHookExA(WH_MSGFILTER, &MessageFilter, nullptr, ::GetCurrentThreadId());

  core_->OnInitDialog();
  ::PostMessageA(dialog, kPaintRequestMessage, 0, 0);  // the first paint hides the dialog
}

LRESULT CALLBACK Win32Shell::MessageFilter(int code, WPARAM wParam, LPARAM lParam) {
  // The dialog's message pre-translation: every key message for the dialog or its control is
  // consumed before the dialog manager sees it, so no key ends the dialog.
  Win32Shell* shell = g_filterShell;
  if (code == MSGF_DIALOGBOX && shell != nullptr) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    const HWND dialog = shell->dialog_;
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) &&
        (msg->hwnd == dialog || ::IsChild(dialog, msg->hwnd))) {
      DialogKey key = DialogKey::Other;
      if (msg->wParam == VK_SPACE) key = DialogKey::Space;
      if (msg->wParam == VK_RETURN) key = DialogKey::Return;
      if (msg->wParam == VK_ESCAPE) key = DialogKey::Escape;
      shell->core_->OnKeyMessage(msg->message == WM_KEYDOWN ? KeyTransition::Down : KeyTransition::Up, key);
      return 1;
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK Win32Shell::PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* shell = reinterpret_cast<Win32Shell*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the picture covers the control
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = ::BeginPaint(window, &ps);
      if (dc != nullptr) PaintPicture(shell->holdPicture_, dc);
      ::EndPaint(window, &ps);
      return 0;
    }
    default:
      return ::CallWindowProcA(shell->pictureBaseProc_, window, message, wParam, lParam);
  }
}

void Win32Shell::Paint() {
  GdiCalibrationCanvas canvas(dialog_);
  core_->OnPaint(canvas);
}

void Win32Shell::StartTimer(DialogTimer timer, uint32_t periodMs) {
  ::SetTimer(dialog_, static_cast<UINT_PTR>(timer), periodMs, nullptr);
}

void Win32Shell::StopTimer(DialogTimer timer) { ::KillTimer(dialog_, static_cast<UINT_PTR>(timer)); }

void Win32Shell::FillTrayRecord(TrayIcon icon, const UiText& tip) {
  tray_.hIcon = static_cast<HICON>(::LoadImageA(instance_, MAKEINTRESOURCEA(static_cast<uint16_t>(icon)), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON),
                                                 LR_SHARED));
  const std::string ansi = ToAnsi(tip);
  const size_t n = ansi.size() < sizeof(tray_.szTip) ? ansi.size() : sizeof(tray_.szTip) - 1;
  ansi.copy(tray_.szTip, n);
  tray_.szTip[n] = '\0';
}

void Win32Shell::AddTrayIcon(TrayIcon icon, const UiText& tip) {
  std::lock_guard lock(trayMutex_);
  tray_ = NOTIFYICONDATAA{};
  tray_.cbSize = sizeof(tray_);
  tray_.hWnd = dialog_;
  tray_.uID = static_cast<UINT>(kTrayIconId);
  tray_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  tray_.uCallbackMessage = kTrayNotifyMessage;
  FillTrayRecord(icon, tip);
  ::Shell_NotifyIconA(NIM_ADD, &tray_);
  trayAdded_ = true;
}

void Win32Shell::ModifyTrayIcon(TrayIcon icon, const UiText& tip) {
  std::lock_guard lock(trayMutex_);
  if (!trayAdded_) return;
  FillTrayRecord(icon, tip);
  ::Shell_NotifyIconA(NIM_MODIFY, &tray_);
}

void Win32Shell::DeleteTrayIcon() {
  std::lock_guard lock(trayMutex_);
  if (!trayAdded_) return;
  ::Shell_NotifyIconA(NIM_DELETE, &tray_);
  trayAdded_ = false;
}

void Win32Shell::ShowPopupMenu(const Menu& items, int32_t x, int32_t y) {
  const HWND dialog = dialog_;
  HMENU menu = BuildPopupMenu(items);
  if (menu == nullptr) return;
  // In the foreground, so the menu closes on a click elsewhere; WM_NULL lets the next one open.
  ::SetForegroundWindow(dialog);
  menuOpen_ = true;
  ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, x, y, 0, dialog, nullptr);
  menuOpen_ = false;
  ::PostMessageA(dialog, WM_NULL, 0, 0);
  ::DestroyMenu(menu);
}

void Win32Shell::ClosePopupMenu() {
  if (menuOpen_) ::EndMenu();
}

void Win32Shell::RequestPaint() { ::PostMessageA(dialog_, kPaintRequestMessage, 0, 0); }

void Win32Shell::HideDialog() {
  visibleWanted_ = false;
  ::ShowWindowAsync(dialog_, SW_HIDE);
}

void Win32Shell::SetInputTransparent(bool transparent) {
  const HWND dialog = dialog_;
  constexpr LONG kBits = WS_EX_TRANSPARENT | WS_EX_NOACTIVATE;
  const LONG ex = ::GetWindowLongA(dialog, GWL_EXSTYLE);
  const LONG wanted = transparent ? (ex | kBits) : (ex & ~kBits);
  if (wanted != ex) ::SetWindowLongA(dialog, GWL_EXSTYLE, wanted);
}

void Win32Shell::ShowHoldIndicator(int32_t x, int32_t y) {
  // Transparent to input and never activated: the right click of the release reaches the window
  // under the pen, and the focus stays where it was.
  SetInputTransparent(true);
  if (picture_ != nullptr) ::ShowWindow(picture_, SW_SHOWNA);
  visibleWanted_ = true;
  ::SetWindowPos(dialog_, HWND_TOPMOST, x, y, resources::kHoldIndicatorSize, resources::kHoldIndicatorSize,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void Win32Shell::HideHoldIndicator() {
  if (picture_ != nullptr) ::ShowWindow(picture_, SW_SHOWNA);
  visibleWanted_ = false;
  ::ShowWindow(dialog_, SW_HIDE);
}

void Win32Shell::ShowCalibrationScreen(const Monitor& monitor) {
  const HWND dialog = dialog_;
  SetInputTransparent(false);
  if (picture_ != nullptr) ::ShowWindow(picture_, SW_HIDE);
  visibleWanted_ = true;
  ::SetWindowPos(dialog, HWND_TOPMOST, monitor.x, monitor.y, monitor.width, monitor.height, SWP_SHOWWINDOW);
  // In the foreground, so the cancel key reaches it.
  ::SetForegroundWindow(dialog);
  ::SetFocus(dialog);
  ::InvalidateRect(dialog, nullptr, TRUE);
}

bool Win32Shell::LoadHoldIndicatorAnimation() {
  if (!holdPicture_.LoadResourcePicture(picture::ResourceName::Id(resources::kHoldIndicatorGif),
                                        resources::kGifResourceType)) {
    return false;
  }
  holdPicture_.SetBackgroundColor(kColourKey);
  if (picture_ != nullptr) ::ShowWindow(picture_, SW_HIDE);
  return true;
}

void Win32Shell::PlayHoldIndicatorAnimation() {
  holdPicture_.Rewind();
  holdPicture_.Play();
}

void Win32Shell::StopHoldIndicatorAnimation() { holdPicture_.StopAnimation(); }

void Win32Shell::ShowScreenNotice(const UiText& text, const Monitor& monitor) {
  const HDC screen = ::GetDC(nullptr);
  if (screen == nullptr) return;
  ::SetTextColor(screen, kNoticeColour);
  const int32_t bottom = monitor.y + monitor.height;
  RECT area{monitor.x, bottom - kScreenNoticeHeight, monitor.x + monitor.width, bottom};
  constexpr UINT kFormat = DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
  CallWithText(
      text, [&](const char* ansi, int length) { return ::DrawTextA(screen, ansi, length, &area, kFormat); },
      [&](const wchar_t* wide, int length) { return ::DrawTextW(screen, wide, length, &area, kFormat); });
  ::ReleaseDC(nullptr, screen);
}

void Win32Shell::InvalidateAllWindows() { ::InvalidateRect(nullptr, nullptr, FALSE); }

void Win32Shell::ShowMessageBox(const UiText& text) {
  CallWithText(
      text, [&](const char* ansi, int) { return ::MessageBoxA(dialog_, ansi, kMessageBoxCaption, MB_OK); },
      [&](const wchar_t* wide, int) {
        return ::MessageBoxW(dialog_, wide, ToWide(UiText(kMessageBoxCaption)).c_str(), MB_OK);
      });
}

void Win32Shell::ShowAboutBox(const AboutBoxTexts& texts, const Menu& builtInMenu, const Monitor& monitor) {
  AboutContext context{texts, builtInMenu, monitor};
  ::DialogBoxParamW(instance_, MAKEINTRESOURCEW(resources::kAboutBox), dialog_, &AboutProc,
                    reinterpret_cast<LPARAM>(&context));
}

void Win32Shell::EndDialog() { ::EndDialog(dialog_, IDOK); }

}  // namespace qvx::win32
