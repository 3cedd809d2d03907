#include "shell/linux/server_options.h"

#include <cstdio>
#include <string_view>

namespace qvx {
namespace {

constexpr const char* kUsage =
    "usage: qvx_server [--settings FILE] [--input uinput|wlr|xtest|log] [--verbose] [--log-file FILE]\n"
    "       qvx_server --command calibrate|settings|about|exit|rightclick\n";

}  // namespace

int Usage(const std::string& why) {
  std::fprintf(stderr, "%sqvx_server: %s\n", kUsage, why.c_str());
  return 2;
}

void PrintHelp() {
  std::printf(
      "%s"
      "The whiteboard's server: reads the board's pen reports and turns them into mouse and keyboard input.\n"
      "With a display it lives in the system tray; with none it prints what it would show.\n"
      "\n"
      "  --settings FILE   the settings file (default: qvx/QVX_Server.ini in $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS)\n"
      "  --input uinput    inject through a virtual device on /dev/uinput (X11 and Wayland)\n"
      "  --input wlr       inject through the Wayland compositor's virtual pointer and keyboard (wlroots\n"
      "                    compositors such as sway; no device rights needed)\n"
      "  --input xtest     inject through the X display's XTEST extension\n"
      "  --input log       print the events, inject nothing\n"
      "                    (default: with a display uinput, else wlr on a wlroots compositor, else XTest on\n"
      "                    X11, else the log; with none the log)\n"
      "  --verbose         log the connection steps, replies, state changes and injected events with their\n"
      "                    time on standard error (or QVX_LOG=debug)\n"
      "  --log-file FILE   the same log, also appended to FILE (kept under 1 MB: the older part moves to\n"
      "                    FILE.1)\n"
      "  --command NAME    send the running copy a command of its tray menu and exit: calibrate, settings,\n"
      "                    about, exit or rightclick (Disable Right_Click)\n"
      "  --help            print this help and exit\n"
      "  --version         print the version and exit\n"
      "\n"
      "SIGHUP reloads the settings; SIGINT or SIGTERM ends the program.\n"
      "Exit status: 0 ended (or another copy runs), 1 the input asked for cannot be had, or no lock can keep\n"
      "to one copy, 2 bad usage.\n"
      "With --command: 0 sent, 1 no running copy, 2 bad usage.\n",
      kUsage);
}

Parsed ParseOptions(int argc, char** argv, Options& options, std::string& why) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view option(argv[i]);
    if (option == "--help") return Parsed::Help;
    if (option == "--version") return Parsed::Version;
    if (option == "--verbose") {
      options.verbose = true;
      continue;
    }
    if (option != "--settings" && option != "--input" && option != "--log-file" && option != "--command") {
      why = "unknown option " + std::string(option);
      return Parsed::Bad;
    }
    if (i + 1 >= argc) {
      why = std::string(option) + " needs a value";
      return Parsed::Bad;
    }
    const std::string_view value(argv[++i]);
    if (option == "--settings") {
      options.settingsFile = value;
    } else if (option == "--command") {
      options.command = server_commands::FindCommand(value);
      if (!options.command) {
        why = "--command takes calibrate, settings, about, exit or rightclick, not " + std::string(value);
        return Parsed::Bad;
      }
    } else if (option == "--log-file") {
      options.logFile = value;
      if (options.logFile.empty()) {
        why = "--log-file needs a file name";
        return Parsed::Bad;
      }
    } else if (value == "uinput") {
      options.input = InputChoice::Uinput;
    } else if (value == "wlr") {
      options.input = InputChoice::Wlr;
    } else if (value == "xtest") {
      options.input = InputChoice::XTest;
    } else if (value == "log") {
      options.input = InputChoice::Log;
    } else {
      why = "--input takes uinput, wlr, xtest or log, not " + std::string(value);
      return Parsed::Bad;
    }
  }
  return Parsed::Run;
}

}  // namespace qvx
