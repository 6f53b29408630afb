// The start-up sequence and the wiring between the window and the host's commands.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "shell/shell.h"

namespace talvex::app {

struct Options {
  bool automation = false;
  // The program of the system package: its updater leaves replacing it to the package manager.
  bool system_package = false;
  // Called once when the page's first message arrives, before it is answered (benchmarks).
  std::function<void()> on_first_message;
};

// Runs start-up in order and then the window's event loop. Answers the process exit status;
// a start-up failure writes its message to standard error and answers non-zero before any
// window exists.
int run(const Options& options);

// The built-in UI files (generated at build time).
std::optional<shell::Asset> find_ui_asset(std::string_view path);

}  // namespace talvex::app
