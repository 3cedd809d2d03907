// The folder of the server's log file, for the Advanced page's "Open log folder" button: the
// platform knows where the server writes the file and how the desktop shows a folder.
#pragma once

#include <string>

namespace qvx {

class LogFolder {
 public:
  struct Place {
    // The folder, in the platform's own encoding (file names are); empty when the server writes its
    // log to no file.
    std::string folder;
    std::string problem;  // why the folder is not there and could not be made; empty when it is there
  };

  virtual ~LogFolder() = default;
  // Where the server's log file goes, the folder made when it is missing.
  virtual Place Find() = 0;
  // Opens the folder in the desktop's folder window: empty when it did, else why not (an English clause).
  virtual std::string Show(const std::string& folder) = 0;
};

}  // namespace qvx
