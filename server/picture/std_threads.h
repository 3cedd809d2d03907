// The animation thread and its stop event on the C++ standard library, for platforms whose own
// thread calls the control does not need (the Linux shell) and for tests of the control's lifecycle.
#pragma once

#include "platform/picture_port.h"

namespace qvx::picture {

class StdThreadPlatform final : public ThreadPlatform {
 public:
  std::unique_ptr<StopEvent> MakeStopEvent() override;
  std::unique_ptr<AnimationThread> StartThread(std::function<void()> body) override;
};

}  // namespace qvx::picture
