// qvx_probe: opens the board's device, runs the real connection exchanges, then prints every report
// the decoder returns, as an input-event printer would. With --record it also writes what the board
// sent as a board script that the simulator and the replay play back; with --rate it prints the
// report rate and the spread of the intervals each second; with --accuracy it measures how far from
// five targets the calibration in use puts the pointer (accuracy.h).
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/board_connection.h"
#include "board/board_link.h"
#include "board/wire_format.h"
#include "calibration/board_readings_record.h"
#include "calibration/calibration_data.h"
#include "engine/pen_report_decoder.h"
#include "common/debug_log.h"
#include "common/run_state.h"
#include "platform/clock.h"
#include "platform/device_port.h"
#include "qvx_version.h"

#include "accuracy.h"
#include "device_list.h"
#include "probe_connection.h"

namespace {

struct Options {
  std::string device;  // empty: the DevicePath setting, else the default device
  bool list = false;
  int npos = 1;
  long long count = -1;   // no limit
  double seconds = -1.0;  // no limit
  std::string record;     // empty: nothing recorded
  bool rate = false;
  bool verbose = false;
  bool accuracy = false;
  std::optional<qvx::probe::ScreenSize> screen;  // --accuracy only
  std::string calibration;                       // --accuracy only
  double timeoutSeconds = qvx::probe::kDefaultTargetTimeoutSeconds;
};

constexpr const char* kUsage =
    "usage: qvx_probe [--device PATH] [--npos N] [--count N] [--seconds S] [--record FILE] [--rate]\n"
    "       qvx_probe --accuracy [--device PATH] [--screen WxH] [--calibration FILE] [--timeout S]\n"
    "       qvx_probe --list\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "%sqvx_probe: %s\n", kUsage, why.c_str());
  return 2;
}

void PrintHelp() {
  const std::string serverFile = qvx::probe::ServerCalibrationFile().path;
  std::printf("%s", kUsage);
  std::printf(
      "Opens the board's device, runs the connection exchanges (handshake, extent, AD), then prints each\n"
      "report the board sends until --count samples or --seconds have passed (neither: until interrupted).\n"
      "\n"
      "  --device PATH   the board's device (default: the server's DevicePath setting, else %s)\n"
      "  --npos N        the board orientation applied to the positions, 1 to 8 (default 1)\n"
      "  --count N       stop after N samples\n"
      "  --seconds S     stop after S seconds (at most 2592000, 30 days)\n"
      "  --record FILE   also write what the board sends as a board script, for the simulator and the replay\n"
      "  --rate          print the reports of each second and their intervals in place of the samples\n"
      "  --verbose       log the connection steps and the replies on standard error (or QVX_LOG=debug)\n"
      "  --list          print the devices that could be the board, one a line: the path, the USB ids\n"
      "                  (vendor:product), the device's name and whether this user can open it (and why not)\n"
      "  --help          print this help and exit\n"
      "  --version       print the version and exit\n"
      "\n"
      "--accuracy measures the calibration in use: touch the four corner targets of the calibration screen\n"
      "and the screen's centre as prompted on standard error; each touch counts as the mean of its samples.\n"
      "Prints \"target N (x, y): touched (x', y'), error E px\" for each and \"largest error E px\".\n"
      "  --screen WxH       the screen in pixels (default: the size stored in the calibration file)\n"
      "  --calibration FILE the calibration file (default: the server's, %s)\n"
      "  --timeout S        seconds to wait for each target's touch (default %g)\n"
      "\n"
      "Exit status: 0 done, 1 the board could not be connected, the record not written or the calibration\n"
      "file not read, 2 bad usage, 3 no calibration the server would use, 4 a target was not touched in time.\n",
      qvx::DefaultDevicePath(), serverFile.empty() ? "none here: no documents folder" : serverFile.c_str(),
      qvx::probe::kDefaultTargetTimeoutSeconds);
}

bool ParseNumber(std::string_view text, long long lo, long long hi, long long& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && out >= lo && out <= hi;
}

bool ParseSeconds(std::string_view text, double& out) {
  char* end = nullptr;
  const std::string copy(text);
  out = std::strtod(copy.c_str(), &end);
  return end != copy.c_str() && *end == '\0' && std::isfinite(out);
}

// The longest run --seconds asks for: a month, past which the tick count's difference would wrap.
constexpr double kMaxRunSeconds = 30.0 * 24 * 60 * 60;

// WxH, each side larger than the two target insets together.
bool ParseScreen(std::string_view text, qvx::probe::ScreenSize& out) {
  const size_t x = text.find('x');
  long long width = 0;
  long long height = 0;
  if (x == std::string_view::npos || !ParseNumber(text.substr(0, x), 1, 65535, width) ||
      !ParseNumber(text.substr(x + 1), 1, 65535, height)) {
    return false;
  }
  out = {static_cast<int32_t>(width), static_cast<int32_t>(height)};
  return qvx::probe::ScreenFitsTargets(out);
}

constexpr std::array kReportOptions{"--npos", "--count", "--seconds", "--record", "--rate"};
constexpr std::array kAccuracyOptions{"--screen", "--calibration", "--timeout"};

bool OneOf(std::string_view flag, const auto& options) {
  return std::find(options.begin(), options.end(), flag) != options.end();
}

enum class Parsed : uint8_t { Run, Help, Version, Bad };

// `why` says what was wrong when the result is Bad.
Parsed ParseOptions(int argc, char** argv, Options& o, std::string& why) {
  std::string_view reportOption;    // one of kReportOptions that was given
  std::string_view accuracyOption;  // one of kAccuracyOptions that was given
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--help") return Parsed::Help;
    if (flag == "--version") return Parsed::Version;
    if (OneOf(flag, kReportOptions)) reportOption = flag;
    if (OneOf(flag, kAccuracyOptions)) accuracyOption = flag;
    if (flag == "--list") {
      if (argc != 2) {
        why = "--list goes alone";
        return Parsed::Bad;
      }
      o.list = true;
      continue;
    }
    if (flag == "--rate" || flag == "--verbose" || flag == "--accuracy") {
      (flag == "--rate" ? o.rate : flag == "--verbose" ? o.verbose : o.accuracy) = true;
      continue;
    }
    if (flag != "--device" && !OneOf(flag, kReportOptions) && !OneOf(flag, kAccuracyOptions)) {
      why = "unknown option " + std::string(flag);
      return Parsed::Bad;
    }
    if (i + 1 >= argc) {
      why = std::string(flag) + " needs a value";
      return Parsed::Bad;
    }
    const std::string_view value = argv[++i];
    why = "bad value for " + std::string(flag) + ": " + std::string(value);
    long long n = 0;
    if (flag == "--device") {
      o.device = std::string(value);
    } else if (flag == "--npos") {
      if (!ParseNumber(value, 1, 8, n)) return Parsed::Bad;
      o.npos = static_cast<int>(n);
    } else if (flag == "--count") {
      if (!ParseNumber(value, 0, 1LL << 40, n)) return Parsed::Bad;
      o.count = n;
    } else if (flag == "--record") {
      o.record = std::string(value);
      if (o.record.empty()) return Parsed::Bad;
    } else if (flag == "--seconds") {
      if (!ParseSeconds(value, o.seconds) || !(o.seconds >= 0.0) || o.seconds > kMaxRunSeconds) return Parsed::Bad;
    } else if (flag == "--screen") {
      qvx::probe::ScreenSize screen;
      if (!ParseScreen(value, screen)) {
        why += " (WxH, each side more than 200 pixels)";
        return Parsed::Bad;
      }
      o.screen = screen;
    } else if (flag == "--calibration") {
      o.calibration = std::string(value);
      if (o.calibration.empty()) return Parsed::Bad;
    } else {
      if (!ParseSeconds(value, o.timeoutSeconds) || !(o.timeoutSeconds > 0.0) ||
          o.timeoutSeconds > qvx::probe::kMaxTargetTimeoutSeconds) {
        return Parsed::Bad;
      }
    }
  }
  if (o.accuracy && !reportOption.empty()) {
    why = std::string(reportOption) + " does not go with --accuracy";
    return Parsed::Bad;
  }
  if (!o.accuracy && !accuracyOption.empty()) {
    why = std::string(accuracyOption) + " goes only with --accuracy";
    return Parsed::Bad;
  }
  why.clear();
  return Parsed::Run;
}

class PrintingShortcuts final : public qvx::ShortcutSink {
 public:
  void RunShortcutAction(int code) override {
    std::printf("shortcut %d\n", code);
    std::fflush(stdout);
  }
};

// Every block the device gives, with the time it came (for the record).
class RecordingPort final : public qvx::DevicePort {
 public:
  RecordingPort(qvx::DevicePort& inner, qvx::Clock& clock) : inner_(inner), clock_(clock) {}

  bool Open(const std::string& path) override { return inner_.Open(path); }
  qvx::OpenProblem LastOpenProblem() const override { return inner_.LastOpenProblem(); }
  void Close() override { inner_.Close(); }
  int Read(uint8_t* buffer, int length, uint32_t timeoutMs) override {
    const int n = inner_.Read(buffer, length, timeoutMs);
    if (n > 0 && recording_) blocks_.push_back({clock_.GetTickCount(), std::vector<uint8_t>(buffer, buffer + n)});
    return n;
  }
  int Write(const uint8_t* buffer, int length, uint32_t timeoutMs) override {
    return inner_.Write(buffer, length, timeoutMs);
  }

  // From now on, after the connection's exchanges, what comes is the board's own.
  void StartRecording() { recording_ = true; }

  struct Block {
    uint32_t tick;
    std::vector<uint8_t> bytes;
  };
  std::vector<Block> TakeBlocks() { return std::exchange(blocks_, {}); }

 private:
  qvx::DevicePort& inner_;
  qvx::Clock& clock_;
  bool recording_ = false;
  std::vector<Block> blocks_;
};

// The record: a board script with the board's replies as its set-up statements and each block it
// sent as raw bytes at its time. The first block comes at kFirstBlockMs, when a server the record is
// played to (the simulator's or the replay's) has connected and its worker reads.
// Every write, flush and the close are checked: a record that could not be written whole (a full
// disk, /dev/full) is a failure, not a silent success.
class Recorder {
 public:
  static constexpr uint32_t kFirstBlockMs = 1000;

  bool Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) Fail();
    return file_ != nullptr;
  }
  ~Recorder() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Recorder() = default;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // False once a write failed; `why` then says why.
  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }

  void Header(const std::string& device, int32_t lenX, int32_t lenY, int32_t ad, const qvx::EdgeKeyStates& keys) {
    Check(std::fprintf(file_, "# Recorded by qvx_probe from %s\nextent %d %d\nad %d\nkeys %02X %02X %02X %02X\n",
                       device.c_str(), lenX, lenY, ad, keys[0].Load(), keys[1].Load(), keys[2].Load(),
                       keys[3].Load()) >= 0);
    Check(std::fflush(file_) == 0);
  }

  // Written as they come, so a probe stopped by Ctrl-C leaves a whole record.
  void Blocks(const std::vector<RecordingPort::Block>& blocks) {
    if (file_ == nullptr || !ok()) return;
    for (const RecordingPort::Block& block : blocks) {
      if (!started_) first_ = block.tick;
      started_ = true;
      const uint32_t at = kFirstBlockMs + (block.tick - first_);
      if (at != lastAt_) Check(std::fprintf(file_, "at %u\n", at) >= 0);
      lastAt_ = at;
      Check(std::fprintf(file_, "raw") >= 0);
      for (const uint8_t byte : block.bytes) Check(std::fprintf(file_, " %02X", byte) >= 0);
      Check(std::fprintf(file_, "\n") >= 0);
    }
    if (!blocks.empty()) Check(std::fflush(file_) == 0);
  }

  // The last of the data reaches the file here, or fails.
  void Close() {
    if (file_ == nullptr) return;
    Check(std::fclose(file_) == 0);
    file_ = nullptr;
  }

 private:
  void Check(bool done) {
    if (!done && ok()) Fail();
  }
  void Fail() { why_ = errno != 0 ? std::strerror(errno) : "write error"; }

  std::string why_;
  std::FILE* file_ = nullptr;
  bool started_ = false;  // a block was written: first_ holds its tick
  uint32_t first_ = 0;
  uint32_t lastAt_ = 0;
};

// The report rate and the intervals between reports, one line a second.
class RateMeter {
 public:
  explicit RateMeter(uint32_t start) : periodStart_(start) {}

  void Report(uint32_t tick) {
    if (any_) intervals_.push_back(tick - last_);
    last_ = tick;
    any_ = true;
    ++reports_;
  }
  void Tick(uint32_t now) {
    if (now - periodStart_ < kPeriodMs) return;
    if (intervals_.empty()) {
      std::printf("rate %u/s\n", reports_);
    } else {
      double sum = 0.0;
      for (const uint32_t i : intervals_) sum += i;
      const double mean = sum / static_cast<double>(intervals_.size());
      const auto [lo, hi] = std::minmax_element(intervals_.begin(), intervals_.end());
      std::printf("rate %u/s interval %.2f ms (%u to %u)\n", reports_, mean, *lo, *hi);
    }
    std::fflush(stdout);
    periodStart_ += kPeriodMs;
    reports_ = 0;
    intervals_.clear();
  }

 private:
  static constexpr uint32_t kPeriodMs = 1000;
  uint32_t periodStart_;
  uint32_t reports_ = 0;
  bool any_ = false;  // a report came before: last_ holds its tick
  uint32_t last_ = 0;
  std::vector<uint32_t> intervals_;
};

void PrintSample(const qvx::PenSample& s) {
  if (s.status == qvx::wire::kStatusMultiTouch) {
    std::printf("sample %02X %.2f %.2f %.2f %.2f %.2f\n", s.status, s.x, s.y, s.contactSize, s.x2, s.y2);
  } else {
    std::printf("sample %02X %.2f %.2f %.2f\n", s.status, s.x, s.y, s.contactSize);
  }
  std::fflush(stdout);  // line by line even where the C runtime has no line buffering
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string why;
  switch (ParseOptions(argc, argv, options, why)) {
    case Parsed::Help:
      PrintHelp();
      return 0;
    case Parsed::Version:
      std::printf("qvx_probe %s\n", kQvxVersion);
      return 0;
    case Parsed::Bad:
      return Usage(why);
    case Parsed::Run:
      break;
  }
  if (options.list) return qvx::probe::RunList(qvx::probe::DevicePathSetting());
  // As the server does: the settings' device, else the default one.
  if (options.device.empty()) options.device = qvx::probe::DevicePathSetting();
  if (options.device.empty()) options.device = qvx::DefaultDevicePath();
  static qvx::debug_log::StreamSink debugSink(stderr);
  if (options.verbose || qvx::debug_log::RequestedBy(std::getenv("QVX_LOG"))) qvx::debug_log::TurnOn(&debugSink);
  QVX_DEBUG_LOG("qvx_probe %s on %s", kQvxVersion, options.device.c_str());
  if (options.accuracy) {
    return qvx::probe::RunAccuracy({options.device, options.screen, options.calibration, options.timeoutSeconds});
  }

  qvx::Clock& clock = qvx::SystemClock();
  std::unique_ptr<qvx::DevicePort> systemPort = qvx::MakeSystemDevicePort();
  RecordingPort port(*systemPort, clock);
  Recorder recorder;
  const auto recordFailed = [&recorder, &options] {
    std::fprintf(stderr, "qvx_probe: cannot write %s: %s\n", options.record.c_str(), recorder.why().c_str());
    return 1;
  };
  if (!options.record.empty() && !recorder.Open(options.record)) return recordFailed();
  qvx::BoardLink link(port, options.device);
  qvx::CalibrationData calibration;
  calibration.NPos = static_cast<uint8_t>(options.npos);
  qvx::RunState runState{qvx::RunStateValue::NotConnected};
  qvx::EdgeKeyStates edgeKeys{};
  const qvx::Shared<int32_t> startWhiteboard{1};
  qvx::probe::ProbeHooks hooks;
  qvx::BoardReadingsRecord readings(calibration);
  qvx::BoardConnection connection(link, clock, runState, readings, edgeKeys, startWhiteboard, hooks);

  if (!connection.ConnectBoard()) {
    qvx::probe::PrintConnectFailed(options.device, link);
    return 1;
  }
  qvx::probe::PrintConnected(calibration, edgeKeys);
  if (!options.record.empty()) {
    recorder.Header(options.device, calibration.LenX, calibration.LenY, calibration.AD, edgeKeys);
    if (!recorder.ok()) return recordFailed();
    port.StartRecording();
  }

  PrintingShortcuts shortcuts;
  qvx::PenReportDecoder decoder(link, runState, calibration, edgeKeys, shortcuts);
  const uint32_t start = clock.GetTickCount();
  const auto limitMs = options.seconds < 0 ? -1.0 : options.seconds * 1000.0;
  long long printed = 0;
  RateMeter rate(start);
  while (options.count < 0 || printed < options.count) {
    if (limitMs >= 0 && static_cast<double>(clock.GetTickCount() - start) >= limitMs) break;
    qvx::PenSample sample;  // cleared before each read, as the worker does
    const uint8_t status = decoder.ReadPenSample(sample);
    const uint32_t now = clock.GetTickCount();
    if (status != 0) {
      if (!options.rate) PrintSample(sample);
      rate.Report(now);
      ++printed;
    }
    recorder.Blocks(port.TakeBlocks());
    if (!recorder.ok()) return recordFailed();
    if (options.rate) rate.Tick(now);
    if (status == 0) clock.Sleep(1);  // a closed device fails at once; do not spin on it
  }
  recorder.Close();
  if (!recorder.ok()) return recordFailed();
  return 0;
}
