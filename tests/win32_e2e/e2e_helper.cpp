// The end-to-end tests' own Win32 program, since Wine hands injected input only to Wine windows and
// its message boxes are best answered from inside:
//   receiver LOG [X Y W H]
//                         a window over the screen below its top strip (the tray host's), or over
//                         the rectangle given, that takes the focus and logs, one line each, the
//                         button presses and releases (with their screen pixel), the moves while a
//                         button is down, and the keys
//   answer CAPTION SECS   waits for a top-level window with this caption, prints its static texts,
//                         presses its OK button; exit 1 if none came
//   texts CAPTION SECS    waits for a top-level window with this caption, prints its controls' texts
//                         (static texts and buttons), leaves it open; exit 1 if none came
//   post TITLE MSG WPARAM [LPARAM]
//                         posts a message to the top-level window with this title; exit 1 if none
//   arrival PIPE TITLE SECS
//                         waits for the named pipe to go and then to come back, and at once posts
//                         the top-level window with this title a device change (DBT_DEVNODES_CHANGED),
//                         as the system broadcasts it when a device comes; exit 1 if none came
//   findtext PGM TEXT...  finds each TEXT, drawn as a menu draws it (the menu font, dark on light),
//                         in the screenshot PGM (binary greyscale); prints "found TEXT at X Y" or
//                         "missing TEXT" for each, exit 1 if one is missing
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <windowsx.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

BOOL CALLBACK PrintControl(HWND child, LPARAM) {
  char className[32] = {};
  ::GetClassNameA(child, className, sizeof(className));
  if (lstrcmpiA(className, "Static") != 0 && lstrcmpiA(className, "Button") != 0) return TRUE;
  wchar_t text[512] = {};
  ::GetWindowTextW(child, text, 512);
  char utf8[1536] = {};
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8), nullptr, nullptr);
  if (utf8[0] != '\0') std::printf("%s: %s\n", className, utf8);
  return TRUE;
}

HWND WaitForWindow(const char* caption, int seconds) {
  for (int waited = 0; waited < seconds * 20; ++waited) {
    HWND window = ::FindWindowA(nullptr, caption);
    if (window != nullptr && ::IsWindowVisible(window)) return window;
    ::Sleep(50);
  }
  return nullptr;
}

int Texts(const char* caption, int seconds) {
  HWND window = WaitForWindow(caption, seconds);
  if (window == nullptr) return 1;
  ::EnumChildWindows(window, PrintControl, 0);
  std::fflush(stdout);
  return 0;
}

// A greyscale picture, one byte a pixel, rows top down.
struct Grey {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  int At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

bool ReadPgm(const char* path, Grey& picture) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  int maxValue = 0, consumed = 0;
  if (std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &picture.width, &picture.height, &maxValue, &consumed) != 3 ||
      maxValue != 255 || picture.width <= 0 || picture.height <= 0) {
    return false;
  }
  const size_t start = static_cast<size_t>(consumed) + 1;  // one blank after the header
  const size_t size = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  if (bytes.size() < start + size) return false;
  picture.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                        bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
  return true;
}

// TEXT as a menu item shows it: the menu font, black on white.
Grey RenderMenuText(const std::wstring& text) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  HFONT font = ::CreateFontIndirectW(&metrics.lfMenuFont);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ oldFont = ::SelectObject(dc, font);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  Grey picture;
  picture.width = size.cx + 2;
  picture.height = size.cy;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
  ::PatBlt(dc, 0, 0, picture.width, picture.height, WHITENESS);
  ::SetTextColor(dc, RGB(0, 0, 0));
  ::SetBkMode(dc, TRANSPARENT);
  ::TextOutW(dc, 1, 0, text.c_str(), static_cast<int>(text.size()));
  ::GdiFlush();
  const auto* pixel = static_cast<const unsigned char*>(bits);
  for (int i = 0; i < picture.width * picture.height; ++i, pixel += 4) {
    picture.pixels.push_back(static_cast<unsigned char>((pixel[0] + pixel[1] + pixel[2]) / 3));
  }
  ::SelectObject(dc, oldBitmap);
  ::SelectObject(dc, oldFont);
  ::DeleteObject(bitmap);
  ::DeleteObject(font);
  ::DeleteDC(dc);
  return picture;
}

// Where the text's ink meets ink on the screen and its clear pixels meet clear ones, all but a few
// (a grey item's text is lighter, and smoothing may differ at the glyphs' edges).
bool FindText(const Grey& screen, const Grey& text, int& foundX, int& foundY) {
  std::vector<std::pair<int, int>> ink, clear;
  for (int y = 0; y < text.height; ++y) {
    for (int x = 0; x < text.width; ++x) {
      if (text.At(x, y) < 128) ink.emplace_back(x, y);
      if (text.At(x, y) > 250) clear.emplace_back(x, y);
    }
  }
  if (ink.empty()) return false;
  const size_t allowed = ink.size() / 30;
  for (int y = 0; y + text.height <= screen.height; ++y) {
    for (int x = 0; x + text.width <= screen.width; ++x) {
      size_t misses = 0;
      for (const auto& [dx, dy] : ink) {
        if (screen.At(x + dx, y + dy) >= 200 && ++misses > allowed) break;
      }
      if (misses > allowed) continue;
      for (const auto& [dx, dy] : clear) {
        if (screen.At(x + dx, y + dy) < 200 && ++misses > allowed) break;
      }
      if (misses > allowed) continue;
      foundX = x;
      foundY = y;
      return true;
    }
  }
  return false;
}

int FindTexts(const char* path, int count, char** texts) {
  Grey screen;
  if (!ReadPgm(path, screen)) {
    std::fprintf(stderr, "cannot read %s as a binary PGM\n", path);
    return 2;
  }
  int status = 0;
  for (int i = 0; i < count; ++i) {
    wchar_t wide[512] = {};
    ::MultiByteToWideChar(CP_ACP, 0, texts[i], -1, wide, 512);
    int x = 0, y = 0;
    if (FindText(screen, RenderMenuText(wide), x, y)) {
      std::printf("found %s at %d %d\n", texts[i], x, y);
    } else {
      std::printf("missing %s\n", texts[i]);
      status = 1;
    }
  }
  std::fflush(stdout);
  return status;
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
  if (command == "texts" && argc == 4) return Texts(argv[2], std::atoi(argv[3]));
  if (command == "findtext" && argc >= 4) return FindTexts(argv[2], argc - 3, argv + 3);
  if (command == "post" && (argc == 5 || argc == 6)) return Post(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : "0");
  if (command == "arrival" && argc == 5) return Arrival(argv[2], argv[3], std::atoi(argv[4]));
  std::fprintf(stderr,
               "usage: qvx_e2e_helper receiver LOG [X Y W H] | answer|texts CAPTION SECONDS | post TITLE MSG WPARAM [LPARAM]"
               " | arrival PIPE TITLE SECONDS | findtext PGM TEXT...\n");
  return 2;
}
