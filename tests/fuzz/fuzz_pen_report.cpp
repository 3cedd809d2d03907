// Arbitrary blocks into the pen report decoder, in every run state and orientation and with any
// board extent: it must never read outside its block, and whatever it returns must be a valid
// report's status or 0.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/board_link.h"
#include "board/wire_format.h"
#include "engine/pen_report_decoder.h"

namespace {

class NullPort final : public qvx::DevicePort {
 public:
  bool Open(const std::string&) override { return false; }
  void Close() override {}
  int Read(uint8_t*, int, uint32_t) override { return 0; }
  int Write(const uint8_t*, int, uint32_t) override { return 0; }
};

class CountingShortcuts final : public qvx::ShortcutSink {
 public:
  void RunShortcutAction(int code) override {
    if (code != 24 && (code < 20 || code > 23)) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  NullPort port;
  qvx::BoardLink link(port, "");
  qvx::CalibrationData cal;
  qvx::RunState runState{static_cast<qvx::RunStateValue>(data[0] % 10)};
  cal.NPos = data[1];
  int32_t lenX = 0;
  std::memcpy(&lenX, data + 2, sizeof(lenX));
  cal.LenX = lenX;
  qvx::EdgeKeyStates keys{};
  for (auto& k : keys) k = qvx::wire::kKeyUp;
  CountingShortcuts shortcuts;
  qvx::PenReportDecoder decoder(link, runState, cal, keys, shortcuts);

  // The rest is a stream of blocks, each led by its length byte (0..40: short, full and overlong).
  size_t pos = 6;
  while (pos < size) {
    const size_t want = data[pos++] % 41;
    const size_t n = want < size - pos ? want : size - pos;
    qvx::wire::Block block{};
    std::memcpy(block.data(), data + pos, n < block.size() ? n : block.size());
    pos += n;
    qvx::PenSample sample;
    const uint8_t status = decoder.DecodeBlock(block, static_cast<int>(n), sample);
    if (status != 0 && (status != block[1] || !qvx::wire::HasReportMarkerAndChecksum(block))) std::abort();
    if (status == 0 && sample.status != 0) std::abort();
  }
  return 0;
}
