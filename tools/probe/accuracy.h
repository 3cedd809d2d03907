// qvx_probe --accuracy: after a calibration, the user touches the four corner targets of the
// calibration screen and the screen's centre, and the probe prints how far from each the server's
// mapping puts the pointer, in screen pixels. The calibration file, its loading, the orientation and
// the map are the server's own; only the settling of a touch and the pixel arithmetic live here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "calibration/calibration_data.h"
#include "calibration/calibration_store.h"
#include "calibration/coordinate_mapping.h"

namespace qvx::probe {

// Exit statuses beside the probe's 0 (done), 1 (the board could not be connected) and 2 (bad usage).
inline constexpr int kExitNoCalibration = 3;
inline constexpr int kExitTimedOut = 4;

inline constexpr double kDefaultTargetTimeoutSeconds = 60.0;  // as long as a calibration target waits
inline constexpr double kMaxTargetTimeoutSeconds = 86400.0;

struct ScreenSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The targets sit 100 pixels in from the edges: a side must be longer than both insets together.
bool ScreenFitsTargets(ScreenSize screen);

struct PixelPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

struct AccuracyTarget {
  int number;         // 1 to 5, in the order they are touched
  const char* place;  // "top left", ..., "centre"
  PixelPoint at;
};

inline constexpr int kAccuracyTargetCount = 5;

// The calibration screen's four targets, in its order, then the screen's centre.
std::array<AccuracyTarget, kAccuracyTargetCount> AccuracyTargets(ScreenSize screen);

// The pixel an absolute pointer position stands for, on the scale the calibration places its
// targets by (65535 spans the side), to the nearest pixel and on the screen. The map's truncation to
// a whole absolute unit therefore never counts as an error.
PixelPoint PixelOnScreen(AbsolutePoint point, ScreenSize screen);

double PixelDistance(PixelPoint a, PixelPoint b);

// The settled point of one contact: the mean of its single-contact samples inside the active area
// from the first report to the release. The calibration measured each target as such a mean, so a
// pen held on a target measures the map rather than the jitter of its landing and lifting, which the
// last sample before the release carries most of.
class ContactSettler {
 public:
  // As many samples as the calibration takes for a target.
  static constexpr uint32_t kSettledSamples = 11;
  // A contact whose samples stop for longer than this has ended, as a drag is released then.
  static constexpr int32_t kSampleGapMs = 50;

  enum class Outcome : uint8_t {
    None,      // no contact ended with this report
    Settled,   // a contact ended with enough samples inside the active area: `point` holds its mean
    TooShort,  // a contact ended with fewer than kSettledSamples samples
    Outside,   // a contact ended long enough, but with fewer than kSettledSamples inside the active area
  };
  struct Step {
    Outcome outcome = Outcome::None;
    BoardPoint point;      // oriented board units, Settled only
    uint32_t samples = 0;  // the contact's samples with a position, for every ended contact
  };

  // One read at `now`: its status (0 when nothing valid came), its oriented position when it is a
  // single-contact report whose weights gave one, and whether that position is inside the active
  // area. A release or no-contact report ends a contact, and so does a read more than kSampleGapMs
  // after its last single-contact report.
  Step Feed(uint8_t status, const std::optional<BoardPoint>& position, bool inside, uint32_t now);

 private:
  Step End();

  bool active_ = false;
  uint32_t lastSampleAt_ = 0;
  uint32_t samples_ = 0;
  uint32_t insideSamples_ = 0;
  double sumX_ = 0.0;
  double sumY_ = 0.0;
};

struct AccuracyOptions {
  std::string device;
  std::optional<ScreenSize> screen;  // nothing: the size stored in the calibration file
  std::string calibrationFile;       // empty: the server's own
  double timeoutSeconds = kDefaultTargetTimeoutSeconds;
};

// The file the server loads at start-up: in the documents folder, "Velmora Files", "qvx.cfg". Its
// path is empty where it has none (no documents folder).
CalibrationFilePlace ServerCalibrationFile();

// Loads the calibration as the server does, connects, and measures the five targets. Results on
// standard output, prompts and errors on standard error; returns the exit status.
int RunAccuracy(const AccuracyOptions& options);

}  // namespace qvx::probe
