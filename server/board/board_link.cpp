#include "board/board_link.h"

#include <utility>

namespace qvx {

BoardLink::BoardLink(DevicePort& port, std::string devicePath)
    : port_(port), devicePath_(std::move(devicePath)) {}

BoardLink::~BoardLink() {
  connected_ = 0;
  Close();
}

int BoardLink::Open() { return OpenPath(devicePath_, kTransferTimeoutMs, kTransferTimeoutMs); }

int BoardLink::OpenPath(const std::string& path, uint32_t readTimeoutMs, uint32_t writeTimeoutMs) {
  if (state_.Load() == State::Open) {
    port_.Close();
    state_ = State::Closed;
  }
  readTimeoutMs_ = readTimeoutMs;
  writeTimeoutMs_ = writeTimeoutMs;
  const bool opened = port_.Open(path);
  openProblem_ = opened ? OpenProblem{} : port_.LastOpenProblem();
  state_ = opened ? State::Open : State::Closed;
  connected_ = opened ? 1 : 0;
  return opened ? 1 : 0;
}

int BoardLink::Close() {
  if (state_.Load() == State::Unopened) return 0;
  connected_ = 0;
  if (state_.Load() == State::Open) {
    port_.Close();
    state_ = State::Closed;
  }
  return 1;
}

bool BoardLink::CanTransfer(const void* buffer, int length) const {
  return state_.Load() == State::Open && buffer != nullptr && length > 0;
}

int BoardLink::Read(uint8_t* buffer, int length) {
  if (!CanTransfer(buffer, length)) return 0;
  const int n = port_.Read(buffer, length, readTimeoutMs_);
  return n > 0 && n <= length ? n : 0;
}

int BoardLink::Write(const uint8_t* buffer, int length) {
  if (!CanTransfer(buffer, length)) return 0;
  const int n = port_.Write(buffer, length, writeTimeoutMs_);
  return n > 0 && n <= length ? n : 0;
}

}  // namespace qvx
