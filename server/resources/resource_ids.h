// Numbers of the program's resources, as qvx_server.rc gives them.
#pragma once

#include <cstdint>

namespace qvx::resources {

inline constexpr uint16_t kAppIcon = 128;
inline constexpr uint16_t kTrayConnectedIcon = 129;
inline constexpr uint16_t kTrayDisconnectedIcon = 130;
// A 64 x 64 GIF of ten frames on the colour key 0xFF00FF.
inline constexpr uint16_t kHoldIndicatorGif = 137;
inline constexpr const char* kGifResourceType = "GIF";
inline constexpr int kHoldIndicatorSize = 64;
inline constexpr int kHoldIndicatorFrames = 10;

}  // namespace qvx::resources
