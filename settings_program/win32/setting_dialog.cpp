#include "setting_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/win32/win32_text.h"
#include "setting_dialog_ids.h"

namespace qvx::win32 {
namespace {

using namespace setting_ids;

// Pixels at the dialog's font; the rest of the layout follows from the measured texts.
constexpr int kMargin = 10;            // around the page control and the buttons
constexpr int kPagePadding = 12;       // inside the page control, around its lines
constexpr int kColumnGap = 8;
constexpr int kLineGap = 8;            // between lines, and above the status line and the buttons
constexpr int kMinControlWidth = 180;
constexpr int kErrorWidth = 260;
constexpr int kMinButtonWidth = 75;
constexpr int kControlPadding = 9;     // an edit's or a drop-down's height beyond its text
constexpr int kButtonPadding = 3;      // a button's height beyond a control's
constexpr int kButtonTextPadding = 24; // a button's width beyond its text
constexpr int kLabelPadding = 4;       // after the widest label
constexpr int kDropDownTextPadding = 16;  // a drop-down's width beyond its widest choice and arrow
constexpr int kHelpGap = 2;            // between a line's control and its explanation
constexpr int kStatusPadding = 2;
// Heights in lines of text.
constexpr int kMinLineRows = 3;        // a line, so that a two-line error beside it fits
constexpr int kDropDownListRows = 6;   // a drop-down's open list
constexpr int kStatusRows = 2;
constexpr COLORREF kErrorColour = RGB(192, 0, 0);
constexpr COLORREF kHelpColour = RGB(80, 80, 80);

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

HMENU IdOf(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

int TextWidth(HDC dc, const std::wstring& text) {
  SIZE size{};
  if (text.empty() || !::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size)) return 0;
  return size.cx;
}

// The height of `text` wrapped at `width`.
int WrappedHeight(HDC dc, const std::wstring& text, int width) {
  if (text.empty()) return 0;
  RECT r{0, 0, width, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  return Height(r);
}

std::string WindowTextA(HWND window) {
  const int length = ::GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
  const int got = ::GetWindowTextA(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

std::wstring WindowTextW(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
  const int got = ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

void SetTextIfChanged(HWND window, const std::wstring& text) {
  if (WindowTextW(window) != text) ::SetWindowTextW(window, text.c_str());
}

// The colour of the page control's body at `inside`, as the page control paints it (white when
// themed, the dialog's face colour when not): the lines' texts are drawn on it.
COLORREF PageColour(HWND pages, POINT inside) {
  constexpr COLORREF kUnpainted = RGB(255, 0, 255);
  COLORREF colour = ::GetSysColor(COLOR_BTNFACE);
  RECT client{};
  ::GetClientRect(pages, &client);
  HDC screen = ::GetDC(pages);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, std::max(Width(client), 1), std::max(Height(client), 1));
  if (memory != nullptr && bitmap != nullptr) {
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    HBRUSH unpainted = ::CreateSolidBrush(kUnpainted);
    ::FillRect(memory, &client, unpainted);
    ::DeleteObject(unpainted);
    ::SendMessageW(pages, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    const COLORREF painted = ::GetPixel(memory, inside.x, inside.y);
    if (painted != CLR_INVALID && painted != kUnpainted) colour = painted;
    ::SelectObject(memory, previous);
  }
  if (bitmap != nullptr) ::DeleteObject(bitmap);
  if (memory != nullptr) ::DeleteDC(memory);
  ::ReleaseDC(pages, screen);
  return colour;
}

void Place(HWND window, int x, int y, int width, int height) {
  ::SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

SettingDialog::SettingDialog(HINSTANCE instance, SettingsForm& form, SettingsWriter& writer, ServerNotifier& notifier,
                             LogFolder& logFolder)
    : instance_(instance), form_(form), writer_(writer), notifier_(notifier), logFolder_(logFolder),
      activateMessage_(::RegisterWindowMessageA(kActivateMessageName)) {}

int SettingDialog::Run() {
  window_ = ::CreateDialogParamW(instance_, MAKEINTRESOURCEW(kDialog), nullptr, &DialogProc,
                                 reinterpret_cast<LPARAM>(this));
  if (window_ == nullptr) return 1;
  // The tray starts this program with the hidden show command, and the first ShowWindow of a process
  // may take the start-up show command in place of its own: the second shows the window whatever the
  // first did.
  ::ShowWindow(window_, SW_SHOWNORMAL);
  ::ShowWindow(window_, SW_SHOWNORMAL);
  ::SetForegroundWindow(window_);

  MSG msg{};
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages, as in the system's own tabbed dialogs.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && ::GetKeyState(VK_CONTROL) < 0 &&
        (msg.hwnd == window_ || ::IsChild(window_, msg.hwnd))) {
      const int count = static_cast<int>(groups_.size());
      const int current = static_cast<int>(::SendMessageW(pages_, TCM_GETCURSEL, 0, 0));
      const int step = ::GetKeyState(VK_SHIFT) < 0 ? count - 1 : 1;
      if (count > 0) SelectPage((current + step) % count);
      continue;
    }
    if (::IsDialogMessageW(window_, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

INT_PTR CALLBACK SettingDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    ::SetWindowLongPtrW(window, DWLP_USER, lParam);
    auto* self = reinterpret_cast<SettingDialog*>(lParam);
    self->window_ = window;
  }
  auto* self = reinterpret_cast<SettingDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
  return self != nullptr ? self->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR SettingDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == activateMessage_ && activateMessage_ != 0) {
    BringToFront();
    return TRUE;
  }
  switch (message) {
    case WM_INITDIALOG: {
      pages_ = ::GetDlgItem(window_, kPages);
      font_ = reinterpret_cast<HFONT>(::SendMessageW(window_, WM_GETFONT, 0, 0));
      ::SetPropW(window_, kSettingWindowProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(1)));
      ::SetWindowTextW(window_, ToWide(form_.WindowTitle()).c_str());
      ::SetDlgItemTextW(window_, IDOK, ToWide(form_.Text(form_text::kOk)).c_str());
      ::SetDlgItemTextW(window_, IDCANCEL, ToWide(form_.Text(form_text::kCancel)).c_str());
      ::SetDlgItemTextW(window_, kApply, ToWide(form_.Text(form_text::kApply)).c_str());
      ::SetDlgItemTextW(window_, kRestoreDefaults, ToWide(form_.Text(form_text::kRestoreDefaults)).c_str());
      ::SetDlgItemTextW(window_, kOpenLogFolder, ToWide(form_.Text(form_text::kOpenLogFolder)).c_str());
      for (const int size : {ICON_BIG, ICON_SMALL}) {
        const int pixels = ::GetSystemMetrics(size == ICON_BIG ? SM_CXICON : SM_CXSMICON);
        HANDLE icon = ::LoadImageW(instance_, MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON, pixels, pixels, 0);
        if (icon != nullptr) ::SendMessageW(window_, WM_SETICON, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(icon));
      }
      Build();
      Layout();
      ShowValues();
      ShowErrors();
      SelectPage(0);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      switch (id) {
        case IDOK:
          if (Press(ApplyButton::Ok)) ::DestroyWindow(window_);
          return TRUE;
        case IDCANCEL:
          ::DestroyWindow(window_);
          return TRUE;
        case kApply:
          Press(ApplyButton::Apply);
          return TRUE;
        case kOpenLogFolder:
          ShowOutcome(form_.OpenLogFolder(logFolder_));
          return TRUE;
        case kRestoreDefaults:
          form_.RestoreDefaults();
          ShowValues();
          ShowErrors();
          ShowStatus({}, false);
          return TRUE;
        default:
          if (const Line* line = LineOf(id); line != nullptr && PartOf(id) == kControl) {
            OnControl(*line, code);
            return TRUE;
          }
          return FALSE;
      }
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == kPages && header->code == static_cast<UINT>(TCN_SELCHANGE)) {
        ShowPage(static_cast<int>(::SendMessageW(pages_, TCM_GETCURSEL, 0, 0)));
        return TRUE;
      }
      return FALSE;
    }
    case WM_CTLCOLORSTATIC: {
      HWND control = reinterpret_cast<HWND>(lParam);
      const int id = ::GetDlgCtrlID(control);
      HDC dc = reinterpret_cast<HDC>(wParam);
      if (id == kStatus) {
        if (!statusProblem_) return FALSE;
        ::SetTextColor(dc, kErrorColour);
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_BTNFACE));
      }
      // The lines' texts and check boxes on the page's own colour; a read-only edit keeps its look.
      const Line* line = LineOf(id);
      if (line == nullptr || pageBrush_ == nullptr) return FALSE;
      if (PartOf(id) == kControl && form_.Fields()[line->field].row->kind != SettingKind::Switch) return FALSE;
      if (PartOf(id) == kError) ::SetTextColor(dc, kErrorColour);
      if (PartOf(id) == kHelp) ::SetTextColor(dc, kHelpColour);
      ::SetBkColor(dc, pageColour_);
      return reinterpret_cast<INT_PTR>(pageBrush_);
    }
    case WM_CLOSE:
      ::DestroyWindow(window_);
      return TRUE;
    case WM_DESTROY:
      ::RemovePropW(window_, kSettingWindowProperty);
      if (pageBrush_ != nullptr) ::DeleteObject(pageBrush_);
      pageBrush_ = nullptr;
      ::PostQuitMessage(0);
      return TRUE;
    default:
      return FALSE;
  }
}

void SettingDialog::Build() {
  groups_ = form_.Pages();
  const std::vector<SettingField>& fields = form_.Fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    const SettingField& field = fields[i];
    if (!field.Visible()) continue;
    const SettingRow& row = *field.row;
    const int rowIndex = static_cast<int>(i);
    const auto make = [&](const wchar_t* className, DWORD style, DWORD exStyle, RowPart part, const std::wstring& text) {
      // Placed by Layout.
      HWND control = ::CreateWindowExW(exStyle, className, text.c_str(), WS_CHILD | style, 0, 0, 0, 0, window_,
                                       IdOf(RowId(rowIndex, part)), instance_, nullptr);
      ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
      return control;
    };
    Line line;
    line.field = i;
    line.group = row.group;
    line.label = make(L"STATIC", SS_LEFT | SS_NOPREFIX, 0, kLabel, ToWide(form_.Label(row)));
    const DWORD locked = field.Editable() ? 0 : WS_DISABLED;
    switch (row.kind) {
      case SettingKind::Switch:
        line.control = make(L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP | locked, 0, kControl, L"");
        break;
      case SettingKind::Choice:
        line.control = make(L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | locked, 0, kControl, L"");
        for (const ChoiceItem& choice : form_.Choices(field)) {
          const std::wstring name = ToWide(choice.name);
          const LRESULT item = ::SendMessageW(line.control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
          ::SendMessageW(line.control, CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(choice.value));
        }
        break;
      case SettingKind::Number:
      case SettingKind::Text:
        line.control = make(L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP | (field.Editable() ? 0 : ES_READONLY), WS_EX_CLIENTEDGE,
                            kControl, L"");
        break;
    }
    line.unit = make(L"STATIC", SS_LEFT | SS_NOPREFIX, 0, kUnit, ToWide(form_.Unit(row)));
    line.error = make(L"STATIC", SS_LEFT | SS_NOPREFIX, 0, kError, L"");
    line.help = make(L"STATIC", SS_LEFT | SS_NOPREFIX, 0, kHelp, ToWide(form_.HelpLine(field)));
    lines_.push_back(line);
  }
  // The keyboard's order: the pages, the shown page's lines and its button, then the status line and
  // the buttons.
  for (const int id : {kOpenLogFolder, kStatus, kRestoreDefaults, IDOK, IDCANCEL, kApply}) {
    ::SetWindowPos(::GetDlgItem(window_, id), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  for (size_t page = 0; page < groups_.size(); ++page) {
    std::wstring title = ToWide(form_.Group(groups_[page]));
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = title.data();
    ::SendMessageW(pages_, TCM_INSERTITEMW, page, reinterpret_cast<LPARAM>(&item));
  }
}

void SettingDialog::Layout() {
  HDC dc = ::GetDC(window_);
  HGDIOBJ previousFont = ::SelectObject(dc, font_);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  const int textHeight = metrics.tmHeight;
  const int controlHeight = textHeight + kControlPadding;

  int labelWidth = 0;
  int unitWidth = 0;
  int controlWidth = kMinControlWidth;
  for (const Line& line : lines_) {
    labelWidth = std::max(labelWidth, TextWidth(dc, WindowTextW(line.label)));
    unitWidth = std::max(unitWidth, TextWidth(dc, WindowTextW(line.unit)));
    for (const ChoiceItem& choice : form_.Choices(form_.Fields()[line.field])) {
      controlWidth = std::max(controlWidth, TextWidth(dc, ToWide(choice.name)) + ::GetSystemMetrics(SM_CXVSCROLL) +
                                                kDropDownTextPadding);
    }
  }
  labelWidth += kLabelPadding;
  const int helpWidth = labelWidth + kColumnGap + controlWidth + kColumnGap + unitWidth;
  const int pageWidth = helpWidth + kColumnGap + kErrorWidth;

  // Each line: the control's row, the explanation wrapped under it; the error beside both.
  std::vector<int> lineHeights;
  std::vector<int> helpHeights;
  std::vector<int> pageHeights(groups_.size(), 0);
  for (const Line& line : lines_) {
    const int help = WrappedHeight(dc, WindowTextW(line.help), helpWidth);
    const int height = std::max(controlHeight + kHelpGap + help, kMinLineRows * textHeight);
    helpHeights.push_back(help);
    lineHeights.push_back(height);
    const size_t page = static_cast<size_t>(std::find(groups_.begin(), groups_.end(), line.group) - groups_.begin());
    pageHeights[page] += height + kLineGap;
  }
  const std::optional<SettingGroup> logPage = form_.LogFolderPage();
  const auto logPageAt = std::find(groups_.begin(), groups_.end(), logPage.value_or(SettingGroup::Touch));
  const bool logButton = logPage && logPageAt != groups_.end();
  const int buttonHeight = controlHeight + kButtonPadding;
  if (logButton) pageHeights[static_cast<size_t>(logPageAt - groups_.begin())] += buttonHeight;
  const int pageHeight = pageHeights.empty() ? 0 : *std::max_element(pageHeights.begin(), pageHeights.end());

  // The page control around the lines, its tabs on top.
  RECT pagesRect{0, 0, pageWidth + 2 * kPagePadding, pageHeight + 2 * kPagePadding};
  ::SendMessageW(pages_, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&pagesRect));
  const int originX = kMargin - pagesRect.left;
  const int originY = kMargin - pagesRect.top;
  Place(pages_, kMargin, kMargin, Width(pagesRect), Height(pagesRect));
  pageColour_ = PageColour(pages_, POINT{originX - kMargin + kPagePadding / 2, originY - kMargin + kPagePadding / 2});
  if (pageBrush_ != nullptr) ::DeleteObject(pageBrush_);
  pageBrush_ = ::CreateSolidBrush(pageColour_);

  std::vector<int> next(groups_.size(), originY + kPagePadding);
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    const size_t page = static_cast<size_t>(std::find(groups_.begin(), groups_.end(), line.group) - groups_.begin());
    const int y = next[page];
    int x = originX + kPagePadding;
    const int textTop = y + (controlHeight - textHeight) / 2;
    Place(line.label, x, textTop, labelWidth, textHeight);
    const int controlX = x + labelWidth + kColumnGap;
    const bool choice = form_.Fields()[line.field].row->kind == SettingKind::Choice;
    // A drop-down's height includes its open list.
    Place(line.control, controlX, y, controlWidth, choice ? controlHeight + kDropDownListRows * textHeight : controlHeight);
    Place(line.unit, controlX + controlWidth + kColumnGap, textTop, std::max(unitWidth, 1), textHeight);
    Place(line.error, x + helpWidth + kColumnGap, textTop, kErrorWidth, lineHeights[i] - (textTop - y));
    Place(line.help, x, y + controlHeight + kHelpGap, helpWidth, std::max(helpHeights[i], 1));
    next[page] = y + lineHeights[i] + kLineGap;
  }
  const auto buttonWidth = [&](int id) {
    return std::max(kMinButtonWidth, TextWidth(dc, WindowTextW(::GetDlgItem(window_, id))) + kButtonTextPadding);
  };
  // The log folder's button under its page's last line.
  if (logButton) {
    Place(::GetDlgItem(window_, kOpenLogFolder), originX + kPagePadding, next[static_cast<size_t>(logPageAt - groups_.begin())],
          buttonWidth(kOpenLogFolder), buttonHeight);
  }

  // The status line, then the buttons: Restore defaults on the left, OK, Cancel and Apply on the right.
  const int pagesBottom = kMargin + Height(pagesRect);
  const int clientWidth = Width(pagesRect) + 2 * kMargin;
  const int statusTop = pagesBottom + kLineGap;
  const int statusHeight = kStatusRows * textHeight + kStatusPadding;
  Place(::GetDlgItem(window_, kStatus), kMargin, statusTop, Width(pagesRect), statusHeight);
  const int buttonTop = statusTop + statusHeight + kLineGap;
  Place(::GetDlgItem(window_, kRestoreDefaults), kMargin, buttonTop, buttonWidth(kRestoreDefaults), buttonHeight);
  int right = clientWidth - kMargin;
  for (const int id : {kApply, IDCANCEL, IDOK}) {
    const int width = buttonWidth(id);
    right -= width;
    Place(::GetDlgItem(window_, id), right, buttonTop, width, buttonHeight);
    right -= kColumnGap;
  }
  const int clientHeight = buttonTop + buttonHeight + kMargin;
  ::SelectObject(dc, previousFont);
  ::ReleaseDC(window_, dc);

  // The window around that client area, in the middle of the work area.
  RECT frame{0, 0, clientWidth, clientHeight};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_EXSTYLE)));
  RECT work{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int x = work.left + std::max(0, (Width(work) - Width(frame)) / 2);
  const int y = work.top + std::max(0, (Height(work) - Height(frame)) / 2);
  ::SetWindowPos(window_, nullptr, x, y, Width(frame), Height(frame), SWP_NOZORDER | SWP_NOACTIVATE);
}

void SettingDialog::ShowPage(int page) {
  const bool valid = page >= 0 && static_cast<size_t>(page) < groups_.size();
  for (const Line& line : lines_) {
    const int show = valid && line.group == groups_[static_cast<size_t>(page)] ? SW_SHOWNA : SW_HIDE;
    for (HWND control : {line.label, line.control, line.unit, line.error, line.help}) ::ShowWindow(control, show);
  }
  const std::optional<SettingGroup> logPage = form_.LogFolderPage();
  const bool logShown = valid && logPage == groups_[static_cast<size_t>(page)];
  ::ShowWindow(::GetDlgItem(window_, kOpenLogFolder), logShown ? SW_SHOWNA : SW_HIDE);
}

void SettingDialog::SelectPage(int page) {
  ::SendMessageW(pages_, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
  ShowPage(page);
}

void SettingDialog::ShowValues() {
  showingValues_ = true;
  for (const Line& line : lines_) {
    const SettingField& field = form_.Fields()[line.field];
    switch (field.row->kind) {
      case SettingKind::Switch:
        ::SendMessageW(line.control, BM_SETCHECK, field.value != "0" ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
      case SettingKind::Choice: {
        const LRESULT count = ::SendMessageW(line.control, CB_GETCOUNT, 0, 0);
        LRESULT selected = -1;
        for (LRESULT item = 0; item < count; ++item) {
          const auto value = static_cast<int32_t>(::SendMessageW(line.control, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
          if (std::to_string(value) == field.value) selected = item;
        }
        ::SendMessageW(line.control, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
        break;
      }
      case SettingKind::Number:
      case SettingKind::Text:
        // The key's texts are in the system code page, as the "A" calls read and write them.
        if (WindowTextA(line.control) != field.value) ::SetWindowTextA(line.control, field.value.c_str());
        break;
    }
  }
  showingValues_ = false;
}

void SettingDialog::ShowErrors() {
  for (const Line& line : lines_) SetTextIfChanged(line.error, ToWide(form_.Fields()[line.field].error));
}

void SettingDialog::OnControl(const Line& line, int code) {
  if (showingValues_) return;
  const SettingField& field = form_.Fields()[line.field];
  const std::string name = field.row->name;
  switch (field.row->kind) {
    case SettingKind::Switch:
      if (code != BN_CLICKED) return;
      form_.SetValue(name, ::SendMessageW(line.control, BM_GETCHECK, 0, 0) == BST_CHECKED ? "1" : "0");
      break;
    case SettingKind::Choice: {
      if (code != CBN_SELCHANGE) return;
      const LRESULT item = ::SendMessageW(line.control, CB_GETCURSEL, 0, 0);
      if (item < 0) return;
      const auto value = static_cast<int32_t>(::SendMessageW(line.control, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
      form_.SetValue(name, std::to_string(value));
      break;
    }
    case SettingKind::Number:
    case SettingKind::Text:
      if (code == EN_KILLFOCUS) {
        ShowValues();  // a number as it will be written: "+5" and " 5" become "5"
        ShowErrors();
        return;
      }
      if (code != EN_CHANGE) return;
      form_.SetValue(name, WindowTextA(line.control));
      break;
  }
  // What the status line said was of the values before this change.
  ShowStatus({}, false);
  ShowErrors();
}

bool SettingDialog::Press(ApplyButton button) { return ShowOutcome(form_.Press(button, writer_, notifier_)); }

bool SettingDialog::ShowOutcome(const ApplyOutcome& outcome) {
  ShowErrors();
  ShowStatus(outcome.status, outcome.problem);
  if (outcome.page) {
    const auto page = std::find(groups_.begin(), groups_.end(), *outcome.page);
    if (page != groups_.end()) SelectPage(static_cast<int>(page - groups_.begin()));
  }
  if (!outcome.notice.bytes.empty()) {
    ::MessageBoxW(window_, ToWide(outcome.notice).c_str(), WindowTextW(window_).c_str(), MB_OK | MB_ICONINFORMATION);
  }
  return outcome.close;
}

void SettingDialog::ShowStatus(const UiText& text, bool problem) {
  HWND status = ::GetDlgItem(window_, kStatus);
  const std::wstring wide = ToWide(text);
  if (problem == statusProblem_ && WindowTextW(status) == wide) return;
  statusProblem_ = problem;
  ::SetWindowTextW(status, wide.c_str());
  ::InvalidateRect(status, nullptr, TRUE);  // the colour may change with the same text
}

void SettingDialog::BringToFront() {
  if (::IsIconic(window_)) ::ShowWindow(window_, SW_RESTORE);
  ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
}

const SettingDialog::Line* SettingDialog::LineOf(int controlId) const {
  if (!IsRowId(controlId)) return nullptr;
  const size_t field = static_cast<size_t>(RowOf(controlId));
  for (const Line& line : lines_) {
    if (line.field == field) return &line;
  }
  return nullptr;
}

}  // namespace qvx::win32
