#include "calibration/calibration_procedure.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "common/run_state.h"

namespace qvx {
namespace {

constexpr int32_t kCrossHalf = 25;
constexpr int32_t kOuterRadius = 20;
constexpr int32_t kInnerRadius = 10;

constexpr CalibrationTarget kTargets[] = {
    {1, 0, 0, lang_text::kTopLeftPrompt},
    {2, 0, 0, lang_text::kTopRightPrompt},
    {3, 0, 0, lang_text::kBottomRightPrompt},
    {4, 0, 0, lang_text::kBottomLeftPrompt},
};

// Exactly one %d and no other conversion; %% is a literal percent sign.
bool IsSafeCounterFormat(const std::string& text) {
  int counters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 1 >= text.size()) return false;
    const char next = text[++i];
    if (next == 'd') {
      ++counters;
    } else if (next != '%') {
      return false;
    }
  }
  return counters == 1;
}

int32_t TruncToInt(double v) {
  if (!std::isfinite(v) || v >= 2147483647.0 || v <= -2147483648.0) return 0;
  return static_cast<int32_t>(v);
}

}  // namespace

CalibrationTarget TargetFor(RunStateValue runState, int32_t screenX, int32_t screenY) {
  const int index = runState >= RunStateValue::CollectTarget1 && runState <= RunStateValue::CollectTarget4
                        ? run_state::TargetIndex(runState)
                        : 0;
  CalibrationTarget t = kTargets[index];
  const bool right = t.number == 2 || t.number == 3;
  const bool bottom = t.number == 3 || t.number == 4;
  t.cx = right ? screenX - kTargetInset : kTargetInset;
  t.cy = bottom ? screenY - kTargetInset : kTargetInset;
  return t;
}

UiText FormatTargetText(const LanguageText& language, const CalibrationTarget& target, int32_t counter) {
  UiText translated = language.GetLangText(target.prompt);
  if (!IsSafeCounterFormat(translated.bytes)) translated = UiText(target.prompt.builtIn);
  const std::string& format = translated.bytes;
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      out += format[i + 1] == 'd' ? std::to_string(counter) : std::string(1, '%');
      ++i;
    } else {
      out += format[i];
    }
  }
  return UiText(std::move(out), translated.codePage);
}

uint8_t FindOrientation(const std::array<BoardPoint, 4>& a, int32_t lenX, int32_t lenY) {
  const double hx = lenX / 2;
  const double hy = lenY / 2;
  // For each mounting: whether x0, y0, x1, y1 lie above (true) or below (false) the board's middle.
  struct Row {
    bool x0, y0, x1, y1;
    uint8_t npos;
  };
  constexpr Row kRows[] = {
      {false, false, true, false, 1}, {false, true, false, false, 2}, {true, true, false, true, 3},
      {true, false, true, true, 4},   {true, false, false, false, 5}, {true, true, true, false, 6},
      {false, true, true, true, 7},   {false, false, false, true, 8},
  };
  auto side = [](double v, double half, bool above) { return above ? v > half : v < half; };
  for (const Row& r : kRows) {
    if (side(a[0].x, hx, r.x0) && side(a[0].y, hy, r.y0) && side(a[1].x, hx, r.x1) && side(a[1].y, hy, r.y1)) {
      return r.npos;
    }
  }
  return 0;
}

bool ComputeCalibration(const std::array<BoardPoint, 4>& averages, CalibrationData& cal) {
  cal.CheckX = averages[0].x;
  cal.CheckY = averages[0].y;
  const uint8_t npos = FindOrientation(averages, cal.LenX, cal.LenY);
  if (npos == 0) return false;

  // Orient the averages the way OrientPoint will orient the samples.
  CalibrationData oriented;
  oriented.LenX = cal.LenX.Load();
  oriented.LenY = cal.LenY.Load();
  oriented.NPos = npos;
  std::array<BoardPoint, 4> o{};
  for (size_t j = 0; j < o.size(); ++j) o[j] = OrientPoint(oriented, averages[j].x, averages[j].y);

  const double screenX = cal.ScreenX.Load();
  const double screenY = cal.ScreenY.Load();
  const double dX = (std::fabs(o[1].x - o[0].x) + std::fabs(o[2].x - o[3].x)) * 0.5;
  const double dY = (std::fabs(o[3].y - o[0].y) + std::fabs(o[2].y - o[1].y)) * 0.5;
  const double px = ((screenX - 2 * kTargetInset) / screenX * 65535) / dX;
  const double py = ((screenY - 2 * kTargetInset) / screenY * 65535) / dY;
  const double offsetX = (kTargetInset / screenX) * 65535 - px * o[0].x;
  const double offsetY = (kTargetInset / screenY) * 65535 - py * o[0].y;
  // Targets that coincide on an axis (or a screen of no size) give no usable map: keep the old one.
  if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(offsetX) || !std::isfinite(offsetY) || px == 0.0 ||
      py == 0.0) {
    return false;
  }

  int32_t left = 1, top = 1, right = cal.LenX, bottom = cal.LenY;
  if (npos == 1) {
    const double mX = dX / (screenX - 2 * kTargetInset) * kTargetInset;
    const double mY = dY / (screenY - 2 * kTargetInset) * kTargetInset;
    const auto& a = averages;
    left = TruncToInt((a[3].x - mX) + (a[0].x - mX)) / 2;
    right = TruncToInt((mX + a[1].x) + (a[2].x + mX)) / 2;
    top = TruncToInt((a[1].y - mY) + (a[0].y - mY)) / 2;
    bottom = TruncToInt((mY + a[2].y) + (a[3].y + mY)) / 2;
  } else if (npos % 2 == 0) {
    right = cal.LenY;
    bottom = cal.LenX;
  }

  cal.NPos = npos;
  cal.PX = px;
  cal.PY = py;
  cal.OffsetX = offsetX;
  cal.OffsetY = offsetY;
  cal.LeftX = left;
  cal.Top = top;
  cal.RightX = right;
  cal.Bottom = bottom;
  return true;
}

// The prompt keeps clear of the monitor's sides by the targets' inset.
static int32_t PromptWidth(int32_t width) { return width > 2 * kTargetInset ? width - 2 * kTargetInset : width; }

void PaintIdentifyPage(int32_t width, int32_t height, const UiText& text, CalibrationCanvas& canvas) {
  canvas.FillBlack(width, height);
  canvas.Text(width / 2, height / 2, height / kPromptHeightDivisor, PromptWidth(width), text);
}

void CalibrationScreen::Paint(RunStateValue runState, int32_t screenX, int32_t screenY, const LanguageText& language,
                              CalibrationCanvas& canvas) {
  if (!run_state::IsCollectingCalibration(runState)) return;
  const CalibrationTarget t = TargetFor(runState, screenX, screenY);
  canvas.FillBlack(screenX, screenY);
  canvas.Line(t.cx, t.cy - kCrossHalf, t.cx, t.cy + kCrossHalf);
  canvas.Line(t.cx - kCrossHalf, t.cy, t.cx + kCrossHalf, t.cy);
  canvas.Circle(t.cx - kOuterRadius, t.cy - kOuterRadius, t.cx + kOuterRadius, t.cy + kOuterRadius);
  canvas.Circle(t.cx - kInnerRadius, t.cy - kInnerRadius, t.cx + kInnerRadius, t.cy + kInnerRadius);
  if (t.number == 1) counter_ = 0;
  const UiText text = FormatTargetText(language, t, counter_);
  if (counter_ < std::numeric_limits<int32_t>::max()) ++counter_;
  canvas.Text(screenX / 2, screenY / 2, screenY / kPromptHeightDivisor, PromptWidth(screenX), text);
}

}  // namespace qvx
