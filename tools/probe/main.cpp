// qvx_probe: opens the board's device, runs the real connection exchanges, then prints every report
// the decoder returns, as an input-event printer would.
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "board/board_connection.h"
#include "board/board_link.h"
#include "board/wire_format.h"
#include "calibration/calibration_data.h"
#include "engine/pen_report_decoder.h"
#include "common/run_state.h"
#include "platform/clock.h"
#include "platform/device_port.h"

namespace {

struct Options {
  std::string device = qvx::DefaultDevicePath();
  int npos = 1;
  long long count = -1;   // no limit
  double seconds = -1.0;  // no limit
};

int Usage() {
  std::fprintf(stderr, "usage: qvx_probe [--device PATH] [--npos N] [--count N] [--seconds S]\n");
  return 2;
}

bool ParseNumber(std::string_view text, long long lo, long long hi, long long& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && out >= lo && out <= hi;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) return false;
    const std::string_view value = argv[++i];
    long long n = 0;
    if (flag == "--device") {
      o.device = std::string(value);
    } else if (flag == "--npos") {
      if (!ParseNumber(value, 0, 255, n)) return false;
      o.npos = static_cast<int>(n);
    } else if (flag == "--count") {
      if (!ParseNumber(value, 0, 1LL << 40, n)) return false;
      o.count = n;
    } else if (flag == "--seconds") {
      char* end = nullptr;
      const std::string copy(value);
      o.seconds = std::strtod(copy.c_str(), &end);
      if (end == copy.c_str() || *end != '\0' || !(o.seconds >= 0.0)) return false;
    } else {
      return false;
    }
  }
  return true;
}

class PrintingShortcuts final : public qvx::ShortcutSink {
 public:
  void RunShortcutAction(int code) override {
    std::printf("shortcut %d\n", code);
    std::fflush(stdout);
  }
};

// The probe runs no worker and shows no tray: the connection's hooks have nothing to do.
class ProbeHooks final : public qvx::ConnectionHooks {
 public:
  void SetTrayState(int) override {}
  void EnableCalibrateItem() override {}
  void StartWorker() override {}
  void JoinEndedWorker() override {}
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
  if (!ParseOptions(argc, argv, options)) return Usage();

  qvx::Clock& clock = qvx::SystemClock();
  std::unique_ptr<qvx::DevicePort> port = qvx::MakeSystemDevicePort();
  qvx::BoardLink link(*port, options.device);
  qvx::CalibrationData calibration;
  calibration.NPos = static_cast<uint8_t>(options.npos);
  qvx::RunState runState{qvx::run_state::kNotConnected};
  qvx::EdgeKeyStates edgeKeys{};
  const qvx::Shared<int32_t> startWhiteboard{1};
  ProbeHooks hooks;
  qvx::BoardConnection connection(link, clock, runState, calibration, edgeKeys, startWhiteboard, hooks);

  if (!connection.ConnectBoard()) {
    std::printf("connect failed\n");
    std::fflush(stdout);
    return 1;
  }
  std::printf("connect ok extent %d %d ad %d keys %02X %02X %02X %02X\n", calibration.LenX.Load(),
              calibration.LenY.Load(), calibration.AD.Load(), edgeKeys[0].Load(), edgeKeys[1].Load(),
              edgeKeys[2].Load(), edgeKeys[3].Load());
  std::fflush(stdout);

  PrintingShortcuts shortcuts;
  qvx::PenReportDecoder decoder(link, runState, calibration, edgeKeys, shortcuts);
  const uint32_t start = clock.GetTickCount();
  const auto limitMs = options.seconds < 0 ? -1.0 : options.seconds * 1000.0;
  long long printed = 0;
  while (options.count < 0 || printed < options.count) {
    if (limitMs >= 0 && static_cast<double>(clock.GetTickCount() - start) >= limitMs) break;
    qvx::PenSample sample;  // cleared before each read, as the worker does
    if (decoder.ReadPenSample(sample) != 0) {
      PrintSample(sample);
      ++printed;
    } else {
      clock.Sleep(1);  // a closed device fails at once; do not spin on it
    }
  }
  return 0;
}
