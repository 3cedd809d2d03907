// A DesktopPort that records each call in order as one line of text, and answers from windows, a
// foreground window, a cursor and a screen size that a test sets up:
//
//   find class NAME   find title TEXT   foreground   post WINDOW MESSAGE WPARAM LPARAM
//   start FILE|PARAMETERS|SHOW   cursor   screen size
//
// All numbers are decimal. Other fakes can put their own effects into the same log with Note, so a
// test sees one ordered trace. Safe to use from a worker thread while the test thread reads it.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop_port.h"

namespace qvx::test {

class FakeDesktopPort final : public DesktopPort {
 public:
  // A top-level window; the first one added wins when several match.
  void AddWindow(Window handle, std::string className, std::string title) {
    std::lock_guard lock(mutex_);
    windows_.push_back({handle, std::move(className), std::move(title)});
  }
  void RemoveWindow(Window handle) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [handle](const TopLevel& w) { return w.handle == handle; });
    if (foreground_ == handle) foreground_ = 0;
  }
  // Any handle, also one of no window added here (another program in front); 0 for none.
  void SetForeground(Window handle) {
    std::lock_guard lock(mutex_);
    foreground_ = handle;
  }
  void SetCursor(int32_t x, int32_t y) {
    std::lock_guard lock(mutex_);
    cursorX_ = x;
    cursorY_ = y;
  }
  void SetScreenSize(int32_t width, int32_t height) {
    std::lock_guard lock(mutex_);
    screenWidth_ = width;
    screenHeight_ = height;
  }

  void Note(std::string line) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(line));
  }
  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<std::string> TakeCalls() {
    std::lock_guard lock(mutex_);
    return std::exchange(calls_, {});
  }

  Window FindWindowByClass(const char* className) override {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::string("find class ") + className);
    for (const TopLevel& w : windows_) {
      if (w.className == className) return w.handle;
    }
    return 0;
  }
  Window FindWindowByTitle(const char* title) override {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::string("find title ") + title);
    for (const TopLevel& w : windows_) {
      if (w.title == title) return w.handle;
    }
    return 0;
  }
  Window GetForegroundWindow() override {
    std::lock_guard lock(mutex_);
    calls_.push_back("foreground");
    return foreground_;
  }
  void PostMessage(Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("post " + std::to_string(window) + " " + std::to_string(message) + " " +
                     std::to_string(wParam) + " " + std::to_string(lParam));
  }
  void StartProgram(const std::string& file, const std::string& parameters, int showCommand) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("start " + file + "|" + parameters + "|" + std::to_string(showCommand));
  }
  void GetCursorPos(int32_t& x, int32_t& y) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("cursor");
    x = cursorX_;
    y = cursorY_;
  }
  std::vector<Monitor> GetMonitors() override {
    std::lock_guard lock(mutex_);
    calls_.push_back("monitors");
    return {Monitor{0, 0, screenWidth_, screenHeight_}};
  }

 private:
  struct TopLevel {
    Window handle;
    std::string className;
    std::string title;
  };

  mutable std::mutex mutex_;
  std::vector<TopLevel> windows_;
  Window foreground_ = 0;
  int32_t cursorX_ = 0, cursorY_ = 0;
  int32_t screenWidth_ = 1024, screenHeight_ = 768;
  std::vector<std::string> calls_;
};

}  // namespace qvx::test
