// The platform's half of the board link: open the board's device by name and move one block at a
// time with a time-out. The link's own state (never opened, open, closed) lives in BoardLink.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qvx {

// Why the board's device did not open, in the groups a user can act on.
enum class OpenFailure : uint8_t { None, NoSuchDevice, PermissionDenied, Busy, NotADevice, Other };

struct OpenProblem {
  OpenFailure kind = OpenFailure::None;
  // Plain words for the log and the probe, with the fix where there is one; empty for None.
  std::string reason;
  bool operator==(const OpenProblem&) const = default;
};

// A few words for places with little room (the tray tip); empty for None.
constexpr const char* OpenFailureSummary(OpenFailure kind) {
  switch (kind) {
    case OpenFailure::None: return "";
    case OpenFailure::NoSuchDevice: return "no such device";
    case OpenFailure::PermissionDenied: return "permission denied";
    case OpenFailure::Busy: return "the device is busy";
    case OpenFailure::NotADevice: return "not a device";
    case OpenFailure::Other: return "the device did not open";
  }
  return "";
}

class DevicePort {
 public:
  virtual ~DevicePort() = default;
  // Opens the device; false when it is absent or refuses us. Called only when nothing is held.
  virtual bool Open(const std::string& path) = 0;
  // Why the last Open failed; None after a success, or where the port cannot tell.
  virtual OpenProblem LastOpenProblem() const { return {}; }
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
