#include "engine/pen_report_decoder.h"

#include <cmath>
#include <cstdint>

#include "calibration/coordinate_mapping.h"

namespace qvx {
namespace {

constexpr int kWeightDivisor = 10;
constexpr uint8_t kStatusSwallowed = 0xFF;

// trunc(100 * n / d) / 100: positions keep a resolution of 0.01 board unit.
double TruncateToHundredths(int64_t numerator, int64_t denominator) {
  // A 32-bit division where the operands allow it (a board's readings always do): the
  // same quotient, truncated towards zero, at a fraction of a 64-bit division's cost.
  const int64_t scaled = 100 * numerator;
  if (scaled >= INT32_MIN && scaled <= INT32_MAX && denominator > 0 && denominator <= INT32_MAX) {
    return static_cast<double>(static_cast<int32_t>(scaled) / static_cast<int32_t>(denominator)) / 100.0;
  }
  return static_cast<double>(scaled / denominator) / 100.0;
}

}  // namespace

PenReportDecoder::PenReportDecoder(BoardLink& link, const RunState& runState,
                                   const CalibrationData& calibration, EdgeKeyStates& edgeKeys,
                                   ShortcutSink& shortcuts)
    : link_(link), runState_(runState), calibration_(calibration), edgeKeys_(edgeKeys), shortcuts_(shortcuts) {}

uint8_t PenReportDecoder::ReadPenSample(PenSample& sample) {
  if (!link_.IsConnected()) return 0;
  wire::Block block{};
  const int bytesRead = link_.Read(block.data(), wire::kReportSize);
  return DecodeBlock(block, bytesRead, sample);
}

uint8_t PenReportDecoder::DecodeBlock(const wire::Block& block, int bytesRead, PenSample& sample) {
  // A short read is validated like a full one: the missing bytes are zero.
  if (bytesRead < 1 || !wire::HasReportMarkerAndChecksum(block)) return 0;

  const wire::ReportFields report = wire::ParseReport(block);
  DecodePosition(report, sample);
  FollowEdgeKeys(report.keys);

  const bool contact = report.status == wire::kStatusTouch || report.status == wire::kStatusMultiTouch;
  if (lastReturnedStatus_ == wire::kStatusIdle && contact) {
    // The first contact report after a no-contact report is swallowed.
    lastReturnedStatus_ = kStatusSwallowed;
    sample.status = 0;
    return 0;
  }
  lastReturnedStatus_ = report.status;
  sample.status = report.status;
  return report.status;
}

void PenReportDecoder::DecodePosition(const wire::ReportFields& r, PenSample& sample) const {
  const int64_t w1 = r.weightBytes[0] / kWeightDivisor;
  const int64_t w2 = r.weightBytes[1] / kWeightDivisor;
  const int64_t w3 = r.weightBytes[2] / kWeightDivisor;
  const int64_t w4 = r.weightBytes[3] / kWeightDivisor;
  if (w1 == 0 || w2 == 0 || w3 == 0 || w4 == 0) {
    sample.x = 0.0;
    sample.y = 0.0;
    return;
  }

  const int64_t lenX = calibration_.LenX;
  const int64_t x1 = r.x1, x2 = r.x2;
  const int64_t y1 = r.y1Wire - lenX, y2 = r.y2Wire - lenX;
  // Each reading is weighted by the weight byte that stands before the other reading of its axis.
  const int64_t nx = w1 * x2 + w2 * x1, wx = w1 + w2;
  const int64_t ny = w3 * y2 + w4 * y1, wy = w3 + w4;

  const RunStateValue state = runState_;
  if (run_state::IsCollectingCalibration(state)) {
    // Calibration averages unrounded, unoriented points.
    sample.x = static_cast<double>(nx) / static_cast<double>(wx);
    sample.y = static_cast<double>(ny) / static_cast<double>(wy);
  } else {
    if (IsValidOrientation(calibration_.NPos)) {
      const BoardPoint p = OrientPoint(calibration_, TruncateToHundredths(nx, wx), TruncateToHundredths(ny, wy));
      sample.x = p.x;
      sample.y = p.y;
    }
    if (r.status == wire::kStatusMultiTouch) {
      sample.x = static_cast<double>(x1);
      sample.y = static_cast<double>(y1);
      sample.x2 = static_cast<double>(x2);
      sample.y2 = static_cast<double>(y2);
    }
  }
  const auto dx = static_cast<double>(x1 - x2);
  const auto dy = static_cast<double>(y1 - y2);
  sample.contactSize = std::sqrt(dx * dx + dy * dy);
}

void PenReportDecoder::FollowEdgeKeys(const wire::KeyBytes& keyBytes) {
  if (keyBytes == rememberedKeyBytes_) return;

  // At most one key-down per report, the first in key order; a second key pressed in the same
  // report keeps its up state and is not acted on.
  for (size_t k = 0; k < keyBytes.size(); ++k) {
    if (edgeKeys_[k] == wire::kKeyUp && keyBytes[k] == wire::kKeyDown) {
      shortcuts_.RunShortcutAction(shortcut_code::kEdgeKey1Down + static_cast<int>(k));
      edgeKeys_[k] = wire::kKeyDown;
      break;
    }
  }
  for (size_t k = 0; k < keyBytes.size(); ++k) {
    if (keyBytes[k] == wire::kKeyUp && edgeKeys_[k] != wire::kKeyUp) {
      edgeKeys_[k] = wire::kKeyUp;
      shortcuts_.RunShortcutAction(shortcut_code::kEdgeKeyUp);
    }
  }
  rememberedKeyBytes_ = keyBytes;
}

}  // namespace qvx
