#include "accuracy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "board/board_connection.h"
#include "board/board_link.h"
#include "board/wire_format.h"
#include "calibration/board_readings_record.h"
#include "calibration/calibration_procedure.h"
#include "calibration/calibration_store.h"
#include "common/run_state.h"
#include "common/ticks.h"
#include "engine/pen_report_decoder.h"
#include "platform/clock.h"
#include "platform/device_port.h"
#include "platform/documents_folder.h"
#include "platform/message_box.h"
#include "platform/profile_storage.h"
#include "platform/regular_file.h"
#include "probe_connection.h"
#include "settings/language_text.h"
#include "settings/profile_file.h"
#include "settings/server_settings.h"

namespace qvx::probe {

bool ScreenFitsTargets(ScreenSize screen) {
  return screen.width > 2 * kTargetInset && screen.height > 2 * kTargetInset;
}

std::array<AccuracyTarget, kAccuracyTargetCount> AccuracyTargets(ScreenSize screen) {
  constexpr std::array<const char*, 4> kCornerPlaces{"top left", "top right", "bottom right", "bottom left"};
  std::array<AccuracyTarget, kAccuracyTargetCount> targets{};
  for (int i = 0; i < 4; ++i) {
    const CalibrationTarget t = TargetFor(run_state::CollectTarget(i), screen.width, screen.height);
    targets[static_cast<size_t>(i)] = {t.number, kCornerPlaces[static_cast<size_t>(i)], {t.cx, t.cy}};
  }
  targets[4] = {5, "centre", {screen.width / 2, screen.height / 2}};
  return targets;
}

namespace {

int32_t PixelOnAxis(int32_t absolute, int32_t pixels) {
  const double pixel = std::round(static_cast<double>(absolute) * pixels / kAbsoluteMax);
  return std::clamp(static_cast<int32_t>(pixel), 0, pixels - 1);
}

}  // namespace

PixelPoint PixelOnScreen(AbsolutePoint point, ScreenSize screen) {
  return {PixelOnAxis(point.x, screen.width), PixelOnAxis(point.y, screen.height)};
}

double PixelDistance(PixelPoint a, PixelPoint b) {
  return std::hypot(static_cast<double>(a.x - b.x), static_cast<double>(a.y - b.y));
}

ContactSettler::Step ContactSettler::Feed(uint8_t status, const std::optional<BoardPoint>& position, bool inside,
                                          uint32_t now) {
  switch (status) {
    case wire::kStatusTouch:
      if (!active_) *this = ContactSettler{};
      active_ = true;
      lastSampleAt_ = now;
      if (position) {
        ++samples_;
        if (inside) {
          ++insideSamples_;
          sumX_ += position->x;
          sumY_ += position->y;
        }
      }
      return {};
    case wire::kStatusRelease:
    case wire::kStatusIdle:
      return active_ ? End() : Step{};
    default:  // nothing read, two contacts, or a status the engine ignores
      if (active_ && ElapsedMs(now, lastSampleAt_) > kSampleGapMs) return End();
      return {};
  }
}

ContactSettler::Step ContactSettler::End() {
  active_ = false;
  Step step;
  step.samples = samples_;
  if (insideSamples_ >= kSettledSamples) {
    step.outcome = Outcome::Settled;
    step.point = {sumX_ / insideSamples_, sumY_ / insideSamples_};
  } else {
    step.outcome = samples_ >= kSettledSamples ? Outcome::Outside : Outcome::TooShort;
  }
  return step;
}

namespace {

constexpr const char* kCheckPointData = "CheckPointData";

// The store shows its one message when the stored screen fits the current one on neither side, and
// then leaves the record as it was: the server would not use the calibration.
class NotingMessages final : public MessageBoxPort {
 public:
  void ShowMessage(const UiText&) override { shown = true; }
  bool shown = false;
};

class NoShortcuts final : public ShortcutSink {
 public:
  void RunShortcutAction(int) override {}
};

void Complain(const std::string& what) { std::fprintf(stderr, "qvx_probe: %s\n", what.c_str()); }

std::string SizeText(ScreenSize screen) { return std::to_string(screen.width) + "x" + std::to_string(screen.height); }

// The calibration the server would map with on `screen` (the stored screen when none is given), or
// nothing when there is none, after saying why.
std::optional<ScreenSize> LoadServerCalibration(const CalibrationFilePlace& place,
                                                const std::optional<ScreenSize>& givenScreen,
                                                CalibrationData& calibration) {
  const std::string& path = place.path;
  if (path.empty()) {
    Complain("the server's calibration file has no place here (no documents folder, or too long a path to it): "
             "name one with --calibration FILE");
    return std::nullopt;
  }
  ProfileStorage& storage = SystemProfileStorage();
  const ProfileStorage::FileText file = storage.Read(path);
  switch (file.status) {
    case ProfileStorage::ReadStatus::Ok:
      break;
    case ProfileStorage::ReadStatus::Missing:
      Complain("no calibration file " + path + ": calibrate the board first (Calibrate in the server's tray menu)");
      return std::nullopt;
    case ProfileStorage::ReadStatus::Unreadable:
      Complain("cannot read the calibration file " + path + ": " + file.why);
      return std::nullopt;
  }

  const ProfileFile profile(file.bytes);
  const ScreenSize stored{AtoiValue(profile.ReadString(kCheckPointData, "ScreenX", "0")).value_or(0),
                          AtoiValue(profile.ReadString(kCheckPointData, "ScreenY", "0")).value_or(0)};
  if (stored.width <= 0 && stored.height <= 0) {
    Complain(path + " holds no calibration: calibrate the board first");
    return std::nullopt;
  }
  const ScreenSize screen = givenScreen.value_or(stored);
  if (!ScreenFitsTargets(screen)) {
    Complain(path + " holds the screen size " + SizeText(screen) + ", too small for the targets: give --screen WxH");
    return std::nullopt;
  }

  calibration.ScreenX = screen.width;
  calibration.ScreenY = screen.height;
  ServerSettings settings;
  NotingMessages messages;
  const BuiltInLanguage language;
  // The monitor the calibration was made on, at the size the check is made for.
  const Monitor monitor{AtoiValue(profile.ReadString(kCheckPointData, "MonitorX", "0")).value_or(0),
                        AtoiValue(profile.ReadString(kCheckPointData, "MonitorY", "0")).value_or(0), screen.width,
                        screen.height};
  CalibrationStore(storage, place, messages, language).Load(calibration, settings, {monitor});
  if (messages.shown) {
    Complain(path + " was calibrated on a " + SizeText(stored) + " screen, which shares no side with " +
             SizeText(screen) + ": the server would not use it; recalibrate");
    return std::nullopt;
  }
  if (!IsValidOrientation(calibration.NPos)) {
    Complain("the calibration in " + path + " has no board orientation (NPos " +
             std::to_string(unsigned{calibration.NPos.Load()}) + "): recalibrate");
    return std::nullopt;
  }
  return screen;
}

// A single-contact report's position, when its weights gave one: the decoder leaves the contact
// size as the caller set it exactly when it writes no position.
constexpr double kNoContactSize = -1.0;

std::optional<BoardPoint> PositionOf(uint8_t status, const PenSample& sample) {
  if (status != wire::kStatusTouch || sample.contactSize == kNoContactSize) return std::nullopt;
  return BoardPoint{sample.x, sample.y};
}

// Reads until a contact settles, saying why a contact did not count; nothing when `timeoutSeconds`
// passed first, after saying so.
std::optional<PixelPoint> MeasureTarget(const AccuracyTarget& target, PenReportDecoder& decoder, Clock& clock,
                                        const CalibrationData& calibration, ScreenSize screen, double timeoutSeconds) {
  const auto timeoutMs = static_cast<uint32_t>(timeoutSeconds * 1000.0);
  const uint32_t promptAt = clock.GetTickCount();
  ContactSettler settler;
  uint64_t reports = 0;
  for (;;) {
    PenSample sample;
    sample.contactSize = kNoContactSize;
    const uint8_t status = decoder.ReadPenSample(sample);
    const uint32_t now = clock.GetTickCount();
    if (status != 0) ++reports;
    const std::optional<BoardPoint> position = PositionOf(status, sample);
    const bool inside = position && InActiveArea(calibration, position->x, position->y);
    const ContactSettler::Step step = settler.Feed(status, position, inside, now);
    switch (step.outcome) {
      case ContactSettler::Outcome::None:
        break;
      case ContactSettler::Outcome::Settled:
        return PixelOnScreen(MapToAbsolute(calibration, step.point.x, step.point.y), screen);
      case ContactSettler::Outcome::TooShort:
        std::fprintf(stderr, "target %d: too short a touch (%u samples, %u needed): hold the pen on the point a moment\n",
                     target.number, step.samples, ContactSettler::kSettledSamples);
        break;
      case ContactSettler::Outcome::Outside:
        std::fprintf(stderr,
                     "target %d: the touch was outside the board's active area, where the server ignores it: touch "
                     "the point again\n",
                     target.number);
        break;
    }
    if (now - promptAt >= timeoutMs) {
      std::fprintf(stderr, "qvx_probe: no touch on target %d within %g s (reports from the board meanwhile: %llu)\n",
                   target.number, timeoutSeconds, static_cast<unsigned long long>(reports));
      return std::nullopt;
    }
    if (status == 0) clock.Sleep(1);  // a closed device fails at once; do not spin on it
  }
}

}  // namespace

CalibrationFilePlace ServerCalibrationFile() { return CalibrationFileInDocuments(DocumentsFolder(), SystemPathRules()); }

int RunAccuracy(const AccuracyOptions& options) {
  const CalibrationFilePlace place =
      options.calibrationFile.empty() ? ServerCalibrationFile() : CalibrationFileAt(options.calibrationFile);
  // A file that is there but cannot be read as a file (a FIFO, a device, a folder, a huge file) is an
  // error of the input, not a board without a calibration.
  if (!place.path.empty()) {
    const FileRead file = ReadRegularFile(place.path, kMaxProfileFileBytes);
    if (file.status == FileReadStatus::Unreadable) {
      Complain("cannot read the calibration file " + place.path + ": " + file.why);
      return 1;
    }
  }
  CalibrationData calibration;
  const std::optional<ScreenSize> loaded = LoadServerCalibration(place, options.screen, calibration);
  if (!loaded) return kExitNoCalibration;
  const ScreenSize screen = *loaded;

  // Connected as the server connects after its start-up load: the board's extent replaces the
  // stored one, and a map that was never calibrated becomes the board-filling map.
  Clock& clock = SystemClock();
  std::unique_ptr<DevicePort> port = MakeSystemDevicePort();
  BoardLink link(*port, options.device);
  RunState runState{RunStateValue::NotConnected};
  EdgeKeyStates edgeKeys{};
  const Shared<int32_t> startWhiteboard{1};
  ProbeHooks hooks;
  BoardReadingsRecord readings(calibration);
  BoardConnection connection(link, clock, runState, readings, edgeKeys, startWhiteboard, hooks);
  if (!connection.ConnectBoard()) {
    PrintConnectFailed(options.device, link);
    return 1;
  }
  PrintConnected(calibration, edgeKeys);
  std::printf("calibration %s screen %dx%d\n", place.path.c_str(), screen.width, screen.height);
  std::fflush(stdout);

  NoShortcuts shortcuts;
  PenReportDecoder decoder(link, runState, calibration, edgeKeys, shortcuts);
  double largest = 0.0;
  for (const AccuracyTarget& target : AccuracyTargets(screen)) {
    std::fprintf(stderr, "target %d of %d: touch the %s point at (%d, %d) px, hold the pen still a moment and lift it\n",
                 target.number, kAccuracyTargetCount, target.place, target.at.x, target.at.y);
    std::fflush(stderr);
    const std::optional<PixelPoint> touched =
        MeasureTarget(target, decoder, clock, calibration, screen, options.timeoutSeconds);
    if (!touched) return kExitTimedOut;
    const double error = PixelDistance(target.at, *touched);
    largest = std::max(largest, error);
    std::printf("target %d (%d, %d): touched (%d, %d), error %.1f px\n", target.number, target.at.x, target.at.y,
                touched->x, touched->y, error);
    std::fflush(stdout);
  }
  std::printf("largest error %.1f px\n", largest);
  std::fflush(stdout);
  return 0;
}

}  // namespace qvx::probe
