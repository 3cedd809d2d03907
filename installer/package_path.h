// Portwright's portable half: where the driver package is (beside the program, by the path rule
// below) and the two texts that report the outcome. The platforms' programs do the install call
// and show the text. Portwright shares no code with the server.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace portwright {

inline constexpr const char* kSuccessText = "Usb driver install successed!";
inline constexpr const char* kFailureText = "Usb driver install failed!";
// The program's path and the package path are built in buffers of this size, terminator included.
inline constexpr std::size_t kPathBufferBytes = 260;

// The program's folder is its full path scanned backwards from the end down to index 1 for the last
// separator and cut just after it (the whole path when there is none); `packageName`, which starts
// with a separator itself, is appended, so two separators stand before the file name. A result too
// long for the buffer is cut to it, and then names no file.
std::string PackagePath(std::string_view modulePath, char separator, std::string_view packageName);

inline const char* OutcomeText(bool installed) { return installed ? kSuccessText : kFailureText; }

}  // namespace portwright
