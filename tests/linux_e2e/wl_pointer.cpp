// Moves and clicks the pointer of a wlroots compositor, as a user's mouse would, through the same
// virtual pointer the server injects with: for a test to open a tray host's menu and choose in it.
// usage: qvx_wl_pointer WIDTH HEIGHT STEP...   STEP: X,Y (a move), left, right, or a pause in ms
// (+MS); pixels of the output of WIDTH x HEIGHT at (0, 0).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/input_port.h"
#include "platform/linux/wlr_input.h"

namespace {

// The middle of pixel P of SIZE in 0..65535, which floor(v * SIZE / 65536) maps back to P.
int32_t Absolute(long p, long size) { return static_cast<int32_t>((2 * p + 1) * 65536 / (2 * size)); }

}  // namespace

int main(int argc, char** argv) {
  using namespace qvx;
  if (argc < 4) {
    std::fprintf(stderr, "usage: qvx_wl_pointer WIDTH HEIGHT STEP...\n");
    return 2;
  }
  const long width = std::strtol(argv[1], nullptr, 10);
  const long height = std::strtol(argv[2], nullptr, 10);
  std::string error;
  std::unique_ptr<InputPort> input = OpenWlrInput(error);
  if (!input) {
    std::fprintf(stderr, "qvx_wl_pointer: %s\n", error.c_str());
    return 1;
  }
  int32_t x = 0, y = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string step = argv[i];
    if (step == "left" || step == "right") {
      const bool left = step == "left";
      input->SendMouse(mouse_flags::kAbsolute | (left ? mouse_flags::kLeftDown : mouse_flags::kRightDown), x, y);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      input->SendMouse(mouse_flags::kAbsolute | (left ? mouse_flags::kLeftUp : mouse_flags::kRightUp), x, y);
    } else if (step[0] == '+') {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(step.c_str() + 1, nullptr, 10)));
    } else if (const std::size_t comma = step.find(','); comma != std::string::npos) {
      x = Absolute(std::strtol(step.c_str(), nullptr, 10), width);
      y = Absolute(std::strtol(step.c_str() + comma + 1, nullptr, 10), height);
      input->SendMouse(mouse_flags::kMove | mouse_flags::kAbsolute, x, y);
    } else {
      std::fprintf(stderr, "qvx_wl_pointer: no such step: %s\n", step.c_str());
      return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return 0;
}
