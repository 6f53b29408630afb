// Per-OS halves of installing and restarting (linux/, windows/; chosen in src/CMakeLists.txt).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace talvex::update::detail {

// The file the running program was started from (Linux: /proc/self/exe, also after that file
// was replaced).
Result<std::filesystem::path> running_program();

// Installs verified artifact bytes of release `version` for the program at `program`.
Result<void> install_artifact(std::string_view bytes, const std::string& version,
                              const std::filesystem::path& program);

// Windows: removes the installers that earlier installs wrote to the temp folder and that are
// no longer running. Linux writes no installer.
void remove_finished_installers();

// Replaces this process with `program`, passing the arguments this process was started with.
Result<void> restart_program(const std::filesystem::path& program);

}  // namespace talvex::update::detail
