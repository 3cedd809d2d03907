#include "probe_connection.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace qvx::probe {

std::string WhyNotConnected(const std::string& device, const BoardLink& link) {
  if (link.IsConnected()) return "the device opened, but the board did not answer the connection's exchanges";
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(device, error);
  if (std::filesystem::is_regular_file(status) || std::filesystem::is_directory(status)) {
    return device + " is a file or a folder, not the board's device (it is left as it is)";
  }
  if (status.type() == std::filesystem::file_type::not_found) return device + ": no such device";
  const OpenProblem& problem = link.openProblem();
  if (problem.reason.empty()) return "cannot open " + device;
  return "cannot open " + device + ": " + problem.reason;
}

void PrintConnected(const CalibrationData& calibration, const EdgeKeyStates& edgeKeys) {
  std::printf("connect ok extent %d %d ad %d keys %02X %02X %02X %02X\n", calibration.LenX.Load(),
              calibration.LenY.Load(), calibration.AD.Load(), edgeKeys[0].Load(), edgeKeys[1].Load(),
              edgeKeys[2].Load(), edgeKeys[3].Load());
  std::fflush(stdout);
}

void PrintConnectFailed(const std::string& device, const BoardLink& link) {
  std::printf("connect failed: %s\n", WhyNotConnected(device, link).c_str());
  std::fflush(stdout);
}

}  // namespace qvx::probe
