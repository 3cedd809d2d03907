// What must hold of the server's effects whatever the board and the user do: every mouse event is
// absolute and within 0..65535, a button goes down only while it is up, time never runs backwards,
// and when the program has ended no button and no key is left down. Fed the replay's effect lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

namespace qvx::test {

class EffectInvariants {
 public:
  void Line(int64_t time, const std::string& body) {
    if (!failure_.empty()) return;
    if (time < lastTime_) Fail(time, "time ran backwards: " + body);
    lastTime_ = time;
    unsigned flags = 0, vk = 0, scan = 0;
    int dx = 0, dy = 0;
    if (std::sscanf(body.c_str(), "mouse %x %d %d", &flags, &dx, &dy) == 3) {
      Mouse(time, flags, dx, dy, body);
    } else if (std::sscanf(body.c_str(), "key %x %x %x", &vk, &scan, &flags) == 3) {
      if ((flags & kKeyUp) != 0) {
        keysDown_.erase(vk);
      } else {
        keysDown_.insert(vk);
      }
    }
    ++lines_;
  }

  // At the end of the run; returns the first broken rule, or an empty text.
  const std::string& Finish() {
    if (failure_.empty() && leftDown_) Fail(lastTime_, "the left button was left down");
    if (failure_.empty() && rightDown_) Fail(lastTime_, "the right button was left down");
    if (failure_.empty() && !keysDown_.empty()) Fail(lastTime_, "a key was left down: " + std::to_string(*keysDown_.begin()));
    return failure_;
  }

  uint64_t lines() const { return lines_; }
  uint64_t leftClicks() const { return leftClicks_; }
  uint64_t rightClicks() const { return rightClicks_; }

 private:
  static constexpr unsigned kAbsolute = 0x8000, kLeftDown = 0x0002, kLeftUp = 0x0004;
  static constexpr unsigned kRightDown = 0x0008, kRightUp = 0x0010, kKeyUp = 0x0002;
  static constexpr int kMaxUnit = 65535;

  void Mouse(int64_t time, unsigned flags, int dx, int dy, const std::string& body) {
    if ((flags & kAbsolute) == 0) Fail(time, "not absolute: " + body);
    if (dx < 0 || dx > kMaxUnit || dy < 0 || dy > kMaxUnit) Fail(time, "outside 0..65535: " + body);
    if ((flags & kLeftDown) != 0) {
      if (leftDown_) Fail(time, "a second left down before its left up: " + body);
      leftDown_ = true;
    }
    if ((flags & kLeftUp) != 0) {
      if (leftDown_) ++leftClicks_;
      leftDown_ = false;
    }
    if ((flags & kRightDown) != 0) {
      if (rightDown_) Fail(time, "a second right down before its right up: " + body);
      rightDown_ = true;
    }
    if ((flags & kRightUp) != 0) {
      if (rightDown_) ++rightClicks_;
      rightDown_ = false;
    }
  }

  void Fail(int64_t time, const std::string& what) {
    if (failure_.empty()) failure_ = "at " + std::to_string(time) + " ms: " + what;
  }

  std::string failure_;
  int64_t lastTime_ = 0;
  bool leftDown_ = false;
  bool rightDown_ = false;
  std::set<unsigned> keysDown_;
  uint64_t lines_ = 0, leftClicks_ = 0, rightClicks_ = 0;
};

}  // namespace qvx::test
