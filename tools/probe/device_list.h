// qvx_probe --list: the devices that could be the board, one line each, with whether this user may
// open them and why not. On Linux the hidraw nodes that sysfs lists (QVX_SYSFS_ROOT moves the sysfs
// root and QVX_DEV_ROOT the device folder, so a test can list a tree of its own); on every platform
// the path the settings name, or the default one.
#pragma once

#include <string>
#include <vector>

#include "platform/device_port.h"

namespace qvx::probe {

struct ListedDevice {
  std::string path;
  std::string ids;   // "vvvv:pppp", empty when unknown
  std::string name;  // the device's own name, empty when unknown
  std::string role;  // "the DevicePath setting", "the default device" or empty
  OpenProblem problem;  // None: this user can open it
};

// The hidraw nodes sysfs lists, in the order of their names; none where there is no sysfs.
std::vector<ListedDevice> HidrawDevices();

// The DevicePath setting, read as the server reads it (the settings file on Linux, the registry's
// 32-bit view on Windows); empty when it is not set.
std::string DevicePathSetting();

// The line of one device: "PATH VVVV:PPPP "NAME" (ROLE): can open" or "...: cannot open: REASON".
std::string DescribeListedDevice(const ListedDevice& device);

// Opens and closes each device to learn whether this user can, and prints one line for each.
int RunList(const std::string& settingsPath);

}  // namespace qvx::probe
