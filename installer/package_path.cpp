#include "package_path.h"

namespace portwright {

std::string PackagePath(std::string_view modulePath, char separator, std::string_view packageName) {
  std::string_view folder = modulePath;
  for (std::size_t i = modulePath.size(); i >= 1; --i) {
    if (i < modulePath.size() && modulePath[i] == separator) {
      folder = modulePath.substr(0, i + 1);
      break;
    }
  }
  std::string path(folder);
  path += packageName;
  if (path.size() > kPathBufferBytes - 1) path.resize(kPathBufferBytes - 1);
  return path;
}

}  // namespace portwright
