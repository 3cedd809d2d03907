// The end-to-end tests' own Win32 program, since Wine hands injected input only to Wine windows and
// its message boxes are best answered from inside:
//   receiver LOG [X Y W H]
//                         a window over the screen below its top strip (the tray host's), or over
//                         the rectangle given, that takes the focus and logs, one line each, the
//                         button presses and releases (with their screen pixel), the moves while a
//                         button is down, and the keys
//   answer CAPTION SECS   waits for a top-level window with this caption, prints its static texts,
//                         presses its OK button; exit 1 if none came
//   post TITLE MSG WPARAM [LPARAM]
//                         posts a message to the top-level window with this title; exit 1 if none
//   arrival PIPE TITLE SECS
//                         waits for the named pipe to go and then to come back, and at once posts
//                         the top-level window with this title a device change (DBT_DEVNODES_CHANGED),
//                         as the system broadcasts it when a device comes; exit 1 if none came
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <windowsx.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

FILE* g_log = nullptr;

void Log(const char* what, int a, int b) {
  if (g_log == nullptr) return;
  std::fprintf(g_log, "%s %d %d\n", what, a, b);
  std::fflush(g_log);
}

// The receiver leaves the top of the screen to the tray host, unless it is given its place.
constexpr int kTopStrip = 32;
POINT g_origin{0, kTopStrip};

LRESULT CALLBACK ReceiverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Screen pixels: what the tests compute from the board's position.
  const int x = GET_X_LPARAM(lParam) + g_origin.x;
  const int y = GET_Y_LPARAM(lParam) + g_origin.y;
  switch (message) {
    case WM_LBUTTONDOWN: Log("ldown", x, y); return 0;
    case WM_LBUTTONUP: Log("lup", x, y); return 0;
    case WM_RBUTTONDOWN: Log("rdown", x, y); return 0;
    case WM_RBUTTONUP: Log("rup", x, y); return 0;
    case WM_MOUSEMOVE:
      if ((wParam & (MK_LBUTTON | MK_RBUTTON)) != 0) Log("drag", x, y);
      return 0;
    case WM_KEYDOWN: Log("keydown", static_cast<int>(wParam), 0); return 0;
    case WM_KEYUP: Log("keyup", static_cast<int>(wParam), 0); return 0;
    case WM_DESTROY: ::PostQuitMessage(0); return 0;
    default: return ::DefWindowProcA(window, message, wParam, lParam);
  }
}

int Receiver(const char* logPath, const RECT* place) {
  g_log = std::fopen(logPath, "wb");  // LF line ends, as the tests read them
  if (g_log == nullptr) return 1;
  WNDCLASSA wc{};
  wc.lpfnWndProc = ReceiverProc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  wc.hbrBackground = ::CreateSolidBrush(RGB(0x30, 0x60, 0x90));
  wc.lpszClassName = "qvx_e2e_receiver";
  ::RegisterClassA(&wc);
  const RECT area = place != nullptr ? *place
                                     : RECT{0, kTopStrip, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  g_origin = POINT{area.left, area.top};
  HWND window = ::CreateWindowExA(0, wc.lpszClassName, "qvx e2e receiver", WS_POPUP | WS_VISIBLE, area.left, area.top,
                                  area.right - area.left, area.bottom - area.top, nullptr, nullptr, wc.hInstance,
                                  nullptr);
  ::SetForegroundWindow(window);
  ::SetFocus(window);
  Log("ready", ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  MSG msg;
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return 0;
}

BOOL CALLBACK PrintStatic(HWND child, LPARAM) {
  char className[32] = {};
  ::GetClassNameA(child, className, sizeof(className));
  if (lstrcmpiA(className, "Static") == 0) {
    wchar_t text[512] = {};
    ::GetWindowTextW(child, text, 512);
    char utf8[1536] = {};
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8), nullptr, nullptr);
    if (utf8[0] != '\0') std::printf("%s\n", utf8);
  }
  return TRUE;
}

int Answer(const char* caption, int seconds) {
  for (int waited = 0; waited < seconds * 20; ++waited) {
    HWND box = ::FindWindowA(nullptr, caption);
    if (box != nullptr && ::IsWindowVisible(box)) {
      ::EnumChildWindows(box, PrintStatic, 0);
      std::fflush(stdout);
      HWND ok = ::GetDlgItem(box, IDOK);
      if (ok != nullptr) {
        ::PostMessageA(ok, BM_CLICK, 0, 0);
      } else {
        ::PostMessageA(box, WM_COMMAND, IDOK, 0);
      }
      return 0;
    }
    ::Sleep(50);
  }
  return 1;
}

int Post(const char* title, const char* message, const char* wParam, const char* lParam) {
  HWND window = ::FindWindowA(nullptr, title);
  if (window == nullptr) return 1;
  return ::PostMessageA(window, static_cast<UINT>(std::strtoul(message, nullptr, 0)),
                        static_cast<WPARAM>(std::strtoul(wParam, nullptr, 0)),
                        static_cast<LPARAM>(std::strtol(lParam, nullptr, 0)))
             ? 0
             : 1;
}

// Whether an instance of the pipe exists, without connecting to it (which would take the board).
bool PipeExists(const char* pipe) {
  if (::WaitNamedPipeA(pipe, 1)) return true;
  const DWORD error = ::GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_BAD_PATHNAME;
}

int Arrival(const char* pipe, const char* title, int seconds) {
  constexpr DWORD kDevNodesChanged = 0x0007;  // DBT_DEVNODES_CHANGED
  constexpr DWORD kPollMs = 5;
  const DWORD limit = static_cast<DWORD>(seconds) * 1000;
  const DWORD start = ::GetTickCount();
  while (PipeExists(pipe)) {
    if (::GetTickCount() - start > limit) return 1;
    ::Sleep(kPollMs);
  }
  while (!PipeExists(pipe)) {
    if (::GetTickCount() - start > limit) return 1;
    ::Sleep(kPollMs);
  }
  HWND window = ::FindWindowA(nullptr, title);
  if (window == nullptr) return 1;
  return ::PostMessageA(window, WM_DEVICECHANGE, kDevNodesChanged, 0) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Screen pixels, whatever the display's scale: the server's own are physical too.
  ::SetProcessDPIAware();
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "receiver" && argc == 3) return Receiver(argv[2], nullptr);
  if (command == "receiver" && argc == 7) {
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    const RECT place{x, y, x + std::atoi(argv[5]), y + std::atoi(argv[6])};
    return Receiver(argv[2], &place);
  }
  if (command == "answer" && argc == 4) return Answer(argv[2], std::atoi(argv[3]));
  if (command == "post" && (argc == 5 || argc == 6)) return Post(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : "0");
  if (command == "arrival" && argc == 5) return Arrival(argv[2], argv[3], std::atoi(argv[4]));
  std::fprintf(stderr,
               "usage: qvx_e2e_helper receiver LOG [X Y W H] | answer CAPTION SECONDS | post TITLE MSG WPARAM [LPARAM]"
               " | arrival PIPE TITLE SECONDS\n");
  return 2;
}
