// The animation thread and its stop event on Windows. The thread is made suspended and resumed
// once its handle is held; its body lives in the thread object, which is destroyed only after the
// thread has ended. The thread renders OLE pictures, so it runs inside COM, as real Windows requires.
#include <objbase.h>
#include <process.h>

#include "platform/win32/picture_win32.h"
#include "platform/win32/unique_handle.h"

namespace qvx::win32 {
namespace {

class Win32StopEvent final : public picture::StopEvent {
 public:
  explicit Win32StopEvent(UniqueHandle event) : event_(std::move(event)) {}
  bool Wait(uint32_t ms) override { return ::WaitForSingleObject(event_.get(), ms) == WAIT_OBJECT_0; }
  void Set() override { ::SetEvent(event_.get()); }
  void Reset() override { ::ResetEvent(event_.get()); }

 private:
  UniqueHandle event_;
};

class Win32AnimationThread final : public picture::AnimationThread {
 public:
  explicit Win32AnimationThread(std::function<void()> body) : body_(std::move(body)) {}

  bool Start() {
    const uintptr_t handle = ::_beginthreadex(nullptr, 0, &Main, this, CREATE_SUSPENDED, nullptr);
    if (handle == 0) {
      TraceFailure("_beginthreadex", ::GetLastError());
      return false;
    }
    thread_ = UniqueHandle{reinterpret_cast<HANDLE>(handle)};
    if (::ResumeThread(thread_.get()) == static_cast<DWORD>(-1)) {
      // A thread that never ran has nothing to stop; end it so its handle can go.
      TraceFailure("ResumeThread", ::GetLastError());
      ::TerminateThread(thread_.get(), 1);
      return false;
    }
    return true;
  }

  bool WaitForEnd(uint32_t ms) override { return ::WaitForSingleObject(thread_.get(), ms) == WAIT_OBJECT_0; }

 private:
  static unsigned __stdcall Main(void* self) {
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    static_cast<Win32AnimationThread*>(self)->body_();
    if (SUCCEEDED(com)) ::CoUninitialize();
    return 0;
  }

  std::function<void()> body_;
  UniqueHandle thread_;
};

}  // namespace

std::unique_ptr<picture::StopEvent> Win32ThreadPlatform::MakeStopEvent() {
  UniqueHandle event{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  if (!event.valid()) {
    TraceFailure("CreateEventA", ::GetLastError());
    return nullptr;
  }
  return std::make_unique<Win32StopEvent>(std::move(event));
}

std::unique_ptr<picture::AnimationThread> Win32ThreadPlatform::StartThread(std::function<void()> body) {
  auto thread = std::make_unique<Win32AnimationThread>(std::move(body));
  if (!thread->Start()) return nullptr;
  return thread;
}

}  // namespace qvx::win32
