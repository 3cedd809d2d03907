// The platform's half of the board link: open the board's device by name and move one block at a
// time with a time-out. The link's own state (never opened, open, closed) lives in BoardLink.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qvx {

class DevicePort {
 public:
  virtual ~DevicePort() = default;
  // Opens the device; false when it is absent or refuses us. Called only when nothing is held.
  virtual bool Open(const std::string& path) = 0;
  // Releases what Open acquired. Called only after a successful Open.
  virtual void Close() = 0;
  // One whole block of at most `length` bytes; the byte count, or 0 on failure or time-out. A
  // transfer still pending at the time-out is cancelled before returning, so it delivers nothing later.
  virtual int Read(uint8_t* buffer, int length, uint32_t timeoutMs) = 0;
  virtual int Write(const uint8_t* buffer, int length, uint32_t timeoutMs) = 0;
};

// The device layer of the platform this program was built for.
std::unique_ptr<DevicePort> MakeSystemDevicePort();

// The board's device name when no setting says otherwise.
const char* DefaultDevicePath();

}  // namespace qvx
