// A DevicePort that records what the link asks of it and answers reads from a queue.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/device_port.h"

namespace qvx::test {

class FakeDevicePort final : public DevicePort {
 public:
  bool Open(const std::string& path) override {
    calls.push_back("open " + path);
    return openSucceeds;
  }
  void Close() override { calls.push_back("close"); }
  int Read(uint8_t* buffer, int length, uint32_t timeoutMs) override {
    calls.push_back("read " + std::to_string(length) + " " + std::to_string(timeoutMs));
    if (reads.empty()) return 0;
    const std::vector<uint8_t> block = reads.front();
    reads.pop_front();
    const size_t n = std::min(block.size(), static_cast<size_t>(length));
    if (n > 0) std::memcpy(buffer, block.data(), n);
    return static_cast<int>(n);
  }
  int Write(const uint8_t* buffer, int length, uint32_t timeoutMs) override {
    calls.push_back("write " + std::to_string(length) + " " + std::to_string(timeoutMs));
    written.emplace_back(buffer, buffer + length);
    return writeResult < 0 ? length : writeResult;
  }

  bool openSucceeds = true;
  int writeResult = -1;  // -1: the whole buffer
  std::deque<std::vector<uint8_t>> reads;
  std::vector<std::vector<uint8_t>> written;
  std::vector<std::string> calls;
};

}  // namespace qvx::test
