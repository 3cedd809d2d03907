// The calibration file qvx.cfg: LoadCalibration overlays the start-up record with it once at start-up,
// SaveCalibration writes every calibration and flag key again. The file also holds sections it does not
// know (the chosen language); a save keeps them.
//
// Values from the file are outside input: a number that is not finite, or that its field cannot hold,
// leaves the field as it was, so the map never holds a NaN or an infinity.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "calibration/calibration_data.h"
#include "common/monitors.h"
#include "platform/documents_folder.h"
#include "platform/message_box.h"
#include "platform/profile_storage.h"
#include "settings/language_text.h"
#include "settings/server_settings.h"

namespace qvx {

// Where the calibration file is.
struct CalibrationFilePlace {
  // False: there is no calibration file at all; Load and Save do nothing.
  bool used = false;
  // The file; empty while `used` when it cannot be had (no documents folder, a path too long): Load
  // then acts as for a missing file and Save writes nothing.
  std::string path;
  // The folder a save creates when it is missing (that level only); empty: none.
  std::string folder;
  // The folder above `folder`, made first when it is missing (a fresh account without its
  // documents folder); empty: none.
  std::string parentFolder;
};

inline constexpr const char* kCalibrationFolderName = "Velmora Files";
inline constexpr const char* kCalibrationFileName = "qvx.cfg";

// No file: nothing is loaded or saved.
CalibrationFilePlace NoCalibrationFile();
// The file at `path`, whose folder must exist; an empty path is no file.
CalibrationFilePlace CalibrationFileAt(std::string path);
// documents folder + "Velmora Files" + "qvx.cfg", joined by the platform's separator. Without a
// documents folder, or when the path would be longer than the platform takes, the file cannot be had.
CalibrationFilePlace CalibrationFileInDocuments(const std::optional<std::string>& documentsFolder,
                                                const PathRules& rules);

class CalibrationStore {
 public:
  // Called on the saving thread after each save that wrote the file.
  using SavedObserver = std::function<void()>;

  CalibrationStore(ProfileStorage& storage, CalibrationFilePlace place, MessageBoxPort& messages,
                   const LanguageText& language, SavedObserver onSaved = {});

  // Start-up, on the UI thread, after the start-up values are in `calibration`. The stored monitor
  // is the one of `monitors` whose top-left is (MonitorX, MonitorY), (0, 0) in a file without them;
  // when its size shares a width or a height with the stored one, the stored map, orientation,
  // active area and extent replace the start-up values and the record takes that monitor, which is
  // returned. Otherwise nothing is loaded and the user is told to recalibrate. Either way
  // RightClickDisabled then follows the file.
  std::optional<Monitor> Load(CalibrationData& calibration, ServerSettings& settings,
                              const std::vector<Monitor>& monitors);

  // Writes every calibration and flag key; from either thread, one save at a time. True when the
  // file was written; a file that is not used is not a failure. The monitor's corner is written once
  // it is not (0, 0), or where the file already holds it, so a file made on one monitor stays as it
  // always was.
  bool Save(const CalibrationData& calibration, const ServerSettings& settings);
  // The message after a save that failed: "Calibration could not be saved: REASON" in the user's
  // language; empty after a save that wrote (or had no file to write).
  UiText SaveFailureMessage() const;

  const CalibrationFilePlace& place() const { return place_; }

 private:
  ProfileStorage& storage_;
  CalibrationFilePlace place_;
  MessageBoxPort& messages_;
  const LanguageText& language_;
  SavedObserver onSaved_;
  mutable std::mutex failureMutex_;  // Save may run on the worker while the UI thread asks
  std::string failure_;
};

}  // namespace qvx
