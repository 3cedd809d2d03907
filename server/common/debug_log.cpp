#include "common/debug_log.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <utility>

namespace qvx::debug_log {

std::atomic<Sink*> g_sink{nullptr};

namespace {
std::atomic<long long> g_startMs{0};
std::mutex g_writeMutex;  // lines from the worker and the UI thread never interleave

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void StreamSink::Write(const char* line) {
  const std::lock_guard<std::mutex> lock(g_writeMutex);
  std::fputs(line, stream_);
  std::fflush(stream_);  // a log read after a crash or a hang must hold its last line
}

RotatingFileSink::RotatingFileSink(std::string path, long maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes), file_(std::fopen(path_.c_str(), "a")) {}

RotatingFileSink::~RotatingFileSink() {
  if (file_ != nullptr) std::fclose(file_);
}

void RotatingFileSink::Write(const char* line) {
  const std::lock_guard<std::mutex> lock(g_writeMutex);
  if (file_ == nullptr) return;
  if (std::ftell(file_) >= maxBytes_) {
    std::fclose(file_);
    const std::string older = path_ + ".1";
    std::remove(older.c_str());  // a rename onto an existing file fails on Windows
    std::rename(path_.c_str(), older.c_str());
    file_ = std::fopen(path_.c_str(), "a");
    if (file_ == nullptr) return;
  }
  std::fputs(line, file_);
  std::fflush(file_);
}

void TurnOn(Sink* sink) {
  g_startMs.store(NowMs(), std::memory_order_relaxed);
  g_sink.store(sink, std::memory_order_release);
}

bool RequestedBy(const char* environmentValue) {
  return environmentValue != nullptr && std::strcmp(environmentValue, "debug") == 0;
}

void Write(const char* format, ...) {
  Sink* sink = g_sink.load(std::memory_order_acquire);
  if (sink == nullptr) return;
  char line[512];
  const long long ms = NowMs() - g_startMs.load(std::memory_order_relaxed);
  int used = std::snprintf(line, sizeof(line), "%u.%03u ", static_cast<unsigned>(ms / 1000),
                           static_cast<unsigned>(ms % 1000));
  if (used < 0) return;
  va_list args;
  va_start(args, format);
  const int body = std::vsnprintf(line + used, sizeof(line) - static_cast<size_t>(used) - 1, format, args);
  va_end(args);
  if (body < 0) return;
  // A line cut at the buffer's end still ends with its newline.
  used = std::min(used + body, static_cast<int>(sizeof(line)) - 2);
  line[used] = '\n';
  line[used + 1] = '\0';
  sink->Write(line);
}

void WriteBytes(const char* what, const uint8_t* bytes, std::size_t count) {
  char hex[3 * 64 + 1] = {};
  std::size_t used = 0;
  for (std::size_t i = 0; i < count && used + 4 <= sizeof(hex); ++i) {
    used += static_cast<std::size_t>(std::snprintf(hex + used, sizeof(hex) - used, " %02X", bytes[i]));
  }
  Write("%s%s", what, hex);
}

}  // namespace qvx::debug_log
