// Sees the board's device path created: a node or link that udev makes in /dev, the simulator's
// socket bound anew. An inotify watch on the path's folder, for a shell's event loop to wait on; the
// shell passes an arrival on to the core, which decides whether to connect.
#pragma once

#include <string>

#include "platform/linux/unique_fd.h"

namespace qvx {

class DeviceArrivalWatch {
 public:
  DeviceArrivalWatch();

  // Watches the folder of `path` from now on, for entries of its name, in place of what was watched
  // before. False, and nothing watched, when the folder cannot be watched (it does not exist).
  bool Watch(const std::string& path);
  // Readable when events are waiting; -1 when inotify could not be had.
  int fd() const { return fd_.get(); }
  // Reads every waiting event, without blocking: true when one of them made the watched name appear
  // (created, moved there, or its attributes changed, as udev does when it grants access).
  bool TakeArrivals();

 private:
  UniqueFd fd_;
  int watch_ = -1;
  std::string folder_;
  std::string name_;
};

}  // namespace qvx
