#include "device_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "platform/settings_source.h"

namespace qvx::probe {
namespace {

std::string Variable(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : fallback;
}

// KEY=value lines of a uevent file.
std::string UeventValue(const std::filesystem::path& file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
  }
  return {};
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

// HID_ID=BBBB:VVVVVVVV:PPPPPPPP, the USB ids in the last four digits of each.
std::string IdsOfHidId(const std::string& hidId) {
  const std::size_t first = hidId.find(':');
  const std::size_t second = first == std::string::npos ? std::string::npos : hidId.find(':', first + 1);
  if (second == std::string::npos) return {};
  const std::string vendor = hidId.substr(first + 1, second - first - 1);
  const std::string product = hidId.substr(second + 1);
  if (vendor.size() < 4 || product.size() < 4) return {};
  return Lower(vendor.substr(vendor.size() - 4) + ":" + product.substr(product.size() - 4));
}

OpenProblem TryOpen(const std::string& path) {
  const std::unique_ptr<DevicePort> port = MakeSystemDevicePort();
  if (port->Open(path)) {
    port->Close();
    return {};
  }
  OpenProblem problem = port->LastOpenProblem();
  if (problem.kind == OpenFailure::None) problem = {OpenFailure::Other, "the device did not open"};
  return problem;
}

}  // namespace

std::vector<ListedDevice> HidrawDevices() {
  std::vector<ListedDevice> devices;
  const std::filesystem::path classFolder = std::filesystem::path(Variable("QVX_SYSFS_ROOT", "/sys")) / "class/hidraw";
  const std::filesystem::path devFolder = Variable("QVX_DEV_ROOT", "/dev");
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(classFolder, error)) {
    const std::string node = entry.path().filename().string();
    std::string devName = UeventValue(entry.path() / "uevent", "DEVNAME");
    if (devName.empty()) devName = node;
    const std::filesystem::path hid = entry.path() / "device" / "uevent";
    devices.push_back({(devFolder / devName).string(), IdsOfHidId(UeventValue(hid, "HID_ID")),
                       UeventValue(hid, "HID_NAME"), {}, {}});
  }
  std::sort(devices.begin(), devices.end(), [](const ListedDevice& a, const ListedDevice& b) { return a.path < b.path; });
  return devices;
}

std::string DevicePathSetting() {
  const std::unique_ptr<SettingsSource> source = MakeSystemSettingsSource();
  CRegistry key(*source);
  std::string path;
  if (key.Open(kSettingsSubKey)) key.ReadString("DevicePath", path);
  return path;
}

std::string DescribeListedDevice(const ListedDevice& device) {
  std::string line = device.path;
  if (!device.ids.empty()) line += " " + device.ids;
  if (!device.name.empty()) line += " \"" + device.name + "\"";
  if (!device.role.empty()) line += " (" + device.role + ")";
  if (device.problem.kind == OpenFailure::None) return line + ": can open";
  return line + ": cannot open: " + device.problem.reason;
}

int RunList(const std::string& settingsPath) {
  std::vector<ListedDevice> devices = HidrawDevices();
  const std::string& named = settingsPath.empty() ? std::string(DefaultDevicePath()) : settingsPath;
  const char* role = settingsPath.empty() ? "the default device" : "the DevicePath setting";
  ListedDevice* same = nullptr;
  std::error_code error;
  const std::filesystem::path target = std::filesystem::weakly_canonical(named, error);
  for (ListedDevice& device : devices) {
    std::error_code otherError;
    if (device.path == named || (!error && std::filesystem::weakly_canonical(device.path, otherError) == target)) {
      same = &device;
    }
  }
  if (same != nullptr) {
    same->role = role + std::string(same->path == named ? "" : ", as " + named);
  } else {
    devices.push_back({named, {}, {}, role, {}});
  }
  for (ListedDevice& device : devices) {
    device.problem = TryOpen(device.path);
    std::printf("%s\n", DescribeListedDevice(device).c_str());
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace qvx::probe
