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

// Dialogs, controls and the menu (qvx_server_program.rc, through resource_ids.rc.h).
inline constexpr uint16_t kAboutBox = 100;
inline constexpr uint16_t kMainDialog = 102;
inline constexpr uint16_t kTrayMenu = 128;
inline constexpr int kAboutInfoControl = 1002;
inline constexpr int kAboutVersionControl = 1003;
inline constexpr int kHoldPictureControl = 1005;

}  // namespace qvx::resources
