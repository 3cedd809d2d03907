// A pen engine fed from memory as fast as it will go: the server core's decoder, state machine,
// map and injector, with a device that replays one recorded stroke over and over and a clock that
// moves 5 ms per report (a board's pace). Shared by the benchmark and the allocation test.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/server_core.h"
#include "board/wire_format.h"
#include "platform/input_port.h"
#include "platform/message_box.h"
#include "platform/profile_storage.h"
#include "platform/settings_source.h"

namespace qvx::bench {

class StrokeDevice final : public DevicePort {
 public:
  explicit StrokeDevice(std::vector<wire::Block> blocks, uint32_t& now) : blocks_(std::move(blocks)), now_(now) {}
  bool Open(const std::string&) override { return true; }
  void Close() override {}
  int Read(uint8_t* buffer, int length, uint32_t) override {
    if (replying_ < replies_.size()) {
      std::memcpy(buffer, replies_[replying_++].data(), static_cast<size_t>(length));
      return length;
    }
    now_ += 5;
    std::memcpy(buffer, blocks_[next_].data(), static_cast<size_t>(length));
    next_ = (next_ + 1) % blocks_.size();
    return length;
  }
  int Write(const uint8_t* buffer, int length, uint32_t) override {
    const auto command = wire::ParseCommand(buffer, length);
    if (command) {
      const std::array<uint8_t, 4> extent{0x10, 0x00, 0x10, 0x00};
      replies_.push_back(wire::BuildReply(*command, *command == wire::BoardCommand::Extent ? extent
                                                                                            : std::array<uint8_t, 4>{},
                                          {0xBA, 0xBA, 0xBA, 0xBA}));
    }
    return length;
  }

 private:
  std::vector<wire::Block> blocks_;
  std::vector<wire::Block> replies_;
  size_t replying_ = 0;
  size_t next_ = 0;
  uint32_t& now_;
};

class ManualClock final : public Clock {
 public:
  uint32_t GetTickCount() override { return now; }
  void Sleep(uint32_t ms) override { now += ms; }
  uint32_t now = 1000;
};

class NullInput final : public InputPort {
 public:
  void SendMouse(uint32_t, int32_t dx, int32_t dy) override { sink_ += dx + dy; }
  void SendKey(uint8_t, uint8_t, uint32_t) override {}
  uint32_t GetDoubleClickTime() override { return 500; }
  void SetDoubleClickTime(uint32_t) override {}
  int64_t sink_ = 0;
};

class NoSettings final : public SettingsSource {
 public:
  bool Open(const char*) override { return false; }
  void Close() override {}
  bool ReadDword(const char*, int32_t&) override { return false; }
  bool ReadString(const char*, std::string&) override { return false; }
};

// The dialog's other ports, all silent: the harness steps the worker itself.
class QuietShell final : public ShellPort {
 public:
  void StartTimer(DialogTimer, uint32_t) override {}
  void StopTimer(DialogTimer) override {}
  void AddTrayIcon(TrayIcon, const UiText&) override {}
  void ModifyTrayIcon(TrayIcon, const UiText&) override {}
  void DeleteTrayIcon() override {}
  void ShowPopupMenu(const Menu&, int32_t, int32_t) override {}
  void ClosePopupMenu() override {}
  void RequestPaint() override {}
  void HideDialog() override {}
  void ShowHoldIndicator(int32_t, int32_t) override {}
  void HideHoldIndicator() override {}
  void ShowCalibrationScreen(const Monitor&) override {}
  bool LoadHoldIndicatorAnimation() override { return false; }
  void PlayHoldIndicatorAnimation() override {}
  void StopHoldIndicatorAnimation() override {}
  void ShowScreenNotice(const UiText&, const Monitor&) override {}
  void InvalidateAllWindows() override {}
  void ShowMessageBox(const UiText&) override {}
  void ShowAboutBox(const AboutBoxTexts&, const Menu&, const Monitor&) override {}
  void EndDialog() override {}
};

class QuietDesktop final : public DesktopPort {
 public:
  Window FindWindowByClass(const char*) override { return 0; }
  Window FindWindowByTitle(const char*) override { return 0; }
  Window GetForegroundWindow() override { return 0; }
  void PostMessage(Window, uint32_t, uintptr_t, intptr_t) override {}
  void StartProgram(const std::string&, const std::string&, int) override {}
  void GetCursorPos(int32_t& x, int32_t& y) override { x = y = 0; }
  std::vector<Monitor> GetMonitors() override { return {Monitor{0, 0, 1024, 768}}; }
};

class NoAutoRun final : public AutoRunPort {
 public:
  bool IsRegistered() override { return false; }
  bool Register(const std::string&) override { return false; }
  bool Unregister() override { return false; }
};

class QuietProcess final : public ProcessPort {
 public:
  void RaisePriority() override {}
  InstanceClaim ClaimSingleInstance() override { return {}; }
  uint16_t UserDefaultLanguageId() override { return 1033; }
  [[noreturn]] void ExitNow(int) override { std::abort(); }
};

class NoProgramFolder final : public ProgramFolder {
 public:
  std::string ModulePath() override { return {}; }
  char Separator() override { return '/'; }
  bool FileExists(const std::string&) override { return false; }
  std::vector<std::string> FindFiles(const std::string&, const std::string&) override { return {}; }
};

class SteppedByHand final : public WorkerRunner {
 public:
  void Start(PenWorker&) override {}
  void Join(uint32_t, const Joined& joined) override {
    if (joined) joined(true);
  }
};

// A press, a 400-report stroke back and forth across the board in 5-unit steps, two releases.
inline std::vector<wire::Block> RealisticStroke() {
  std::vector<wire::Block> blocks;
  auto touch = [&](uint16_t x, uint16_t y) {
    wire::ReportFields f;
    f.status = wire::kStatusTouch;
    f.weightBytes = {100, 100, 100, 100};
    f.x1 = f.x2 = x;
    f.y1Wire = f.y2Wire = static_cast<uint16_t>(y + 4096);
    f.keys = {0xBA, 0xBA, 0xBA, 0xBA};
    blocks.push_back(wire::BuildReport(f));
  };
  for (int i = 0; i < 200; ++i) touch(static_cast<uint16_t>(1000 + 5 * i), static_cast<uint16_t>(1000 + 2 * i));
  for (int i = 200; i > 0; --i) touch(static_cast<uint16_t>(1000 + 5 * i), static_cast<uint16_t>(1000 + 2 * i));
  wire::ReportFields release;
  release.status = wire::kStatusRelease;
  release.keys = {0xBA, 0xBA, 0xBA, 0xBA};
  blocks.push_back(wire::BuildReport(release));
  blocks.push_back(wire::BuildReport(release));
  return blocks;
}

struct EngineHarness {
  EngineHarness()
      : device(RealisticStroke(), clock.now),
        language(SystemProfileStorage(), folder, LanguagePlaces{}),
        core(ServerPorts{clock, device, input, settings, SystemProfileStorage(), NoCalibrationFile(), shell, desktop,
                         folder, autoRun, process, runner, language,
                         ProgramNames::Of(dialog_protocol::kReplayPrograms, "bench"),
                         PathRules{'/', 259}}) {
    core.OnInitDialog();
    core.worker().Start();
  }
  // One report through the whole engine.
  void Step() { core.worker().RunIteration(); }

  ManualClock clock;
  StrokeDevice device;
  NullInput input;
  NoSettings settings;
  QuietShell shell;
  QuietDesktop desktop;
  NoAutoRun autoRun;
  QuietProcess process;
  NoProgramFolder folder;
  SteppedByHand runner;
  LanguagePack language;
  ServerCore core;
};

}  // namespace qvx::bench
