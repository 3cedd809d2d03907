// The debug log for support calls: connection steps, replies, RunState changes and injected events,
// one line each with the milliseconds since the log was turned on. Off unless a program turns it on;
// off, each call site costs one relaxed load of a null pointer and formats nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qvx::debug_log {

class Sink {
 public:
  virtual ~Sink() = default;
  // One whole line with its newline; called from any thread.
  virtual void Write(const char* line) = 0;
};

// Whole lines to a stream (standard error, or a file the program opened), one at a time.
class StreamSink final : public Sink {
 public:
  explicit StreamSink(std::FILE* stream) : stream_(stream) {}
  void Write(const char* line) override;

 private:
  std::FILE* stream_;
};

// A log file's bound, before it is rotated.
inline constexpr long kLogFileMaxBytes = 1024 * 1024;

// Whole lines to a file, kept under a bound: past `maxBytes` the file becomes PATH.1 (one older
// file kept) and a new one is started. Opened for appending, so one run's log follows the last.
class RotatingFileSink final : public Sink {
 public:
  RotatingFileSink(std::string path, long maxBytes);
  ~RotatingFileSink() override;
  RotatingFileSink(const RotatingFileSink&) = delete;
  RotatingFileSink& operator=(const RotatingFileSink&) = delete;
  bool IsOpen() const { return file_ != nullptr; }
  void Write(const char* line) override;

 private:
  std::string path_;
  long maxBytes_;
  std::FILE* file_ = nullptr;
};

// Every line to two sinks (standard error and a file).
class TeeSink final : public Sink {
 public:
  TeeSink(Sink& first, Sink& second) : first_(first), second_(second) {}
  void Write(const char* line) override {
    first_.Write(line);
    second_.Write(line);
  }

 private:
  Sink& first_;
  Sink& second_;
};

// Null while the log is off.
extern std::atomic<Sink*> g_sink;

// The sink must outlive every thread that logs; null turns the log off.
void TurnOn(Sink* sink);

// True when the variable's value is "debug", as QVX_LOG=debug asks.
bool RequestedBy(const char* environmentValue);

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void Write(const char* format, ...);

// `what` then the bytes in hex.
void WriteBytes(const char* what, const uint8_t* bytes, std::size_t count);

}  // namespace qvx::debug_log

// A macro, so that when the log is off not even the arguments are evaluated.
#define QVX_DEBUG_LOG(...)                                                     \
  do {                                                                         \
    if (::qvx::debug_log::g_sink.load(std::memory_order_relaxed) != nullptr) { \
      ::qvx::debug_log::Write(__VA_ARGS__);                                    \
    }                                                                          \
  } while (false)

#define QVX_DEBUG_LOG_BYTES(what, bytes, count)                                \
  do {                                                                         \
    if (::qvx::debug_log::g_sink.load(std::memory_order_relaxed) != nullptr) { \
      ::qvx::debug_log::WriteBytes(what, bytes, count);                        \
    }                                                                          \
  } while (false)
