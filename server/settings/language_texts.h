// The texts the server fetches by key from a language file's [Text] section, each with its built-in
// English: the one table of them. The calibration prompts hold the paint counter as their one %d.
#pragma once

#include <array>

namespace qvx {

struct LangText {
  const char* key;
  const char* builtIn;
};

namespace lang_text {
// Message boxes.
inline constexpr LangText kRecalibrate{"0", "Setting be changed,Recalibrate!"};
inline constexpr LangText kBoardNotPoweredOn{"1", "Board not PowerOn!"};
inline constexpr LangText kSettingProgramMissing{"8", "Did not find Server program, failed to run!"};
// After a calibration that could not be written; {reason} is the file and why.
inline constexpr LangText kCalibrationNotSaved{"CalibrationNotSaved", "Calibration could not be saved: {reason}"};
// The calibration display's prompts, target 1 (top left) to 4 (bottom left).
inline constexpr LangText kTopLeftPrompt{"2", "Please check top left white dot!(Stat.%d)"};
inline constexpr LangText kTopRightPrompt{"3", "Please check top right white dot!(Stat.%d)"};
inline constexpr LangText kBottomRightPrompt{"4", "Please check bottom right white dot!(Stat.%d)"};
inline constexpr LangText kBottomLeftPrompt{"5", "Please check bottom left white dot!(Stat.%d)"};
// The tray icon's tips.
inline constexpr LangText kConnectedTip{"6", "Connected!"};
inline constexpr LangText kDisconnectedTip{"7", "DisConnect!"};
// The screen notice after the right click is turned off or on.
inline constexpr LangText kRightClickDisabled{"9", "Disable Right_Click"};
inline constexpr LangText kRightClickEnabled{"10", "Enable Right_Click"};
// The page that asks, monitor by monitor, which one the board covers.
inline constexpr LangText kIdentifyMonitor{"IdentifyMonitor",
                                           "Touch the board if this text is on it. Press Space for the next screen, Esc to stop."};

// The about box: the version line's labels and the button; an empty text keeps the template's own.
inline constexpr LangText kAboutServerVersion{"About.ServerVersion", "Server Ver"};
inline constexpr LangText kAboutHardwareVersion{"About.HardwareVersion", "Heard Ver"};
inline constexpr LangText kAboutOk{"About.OK", ""};

inline constexpr std::array kAll{kRecalibrate,      kBoardNotPoweredOn, kTopLeftPrompt,   kTopRightPrompt,
                                 kBottomRightPrompt, kBottomLeftPrompt,  kConnectedTip,    kDisconnectedTip,
                                 kSettingProgramMissing, kRightClickDisabled, kRightClickEnabled, kIdentifyMonitor,
                                 kCalibrationNotSaved, kAboutServerVersion, kAboutHardwareVersion, kAboutOk};
}  // namespace lang_text

}  // namespace qvx
