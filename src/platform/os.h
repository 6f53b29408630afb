// Facts about the operating system this build is for, as constants, so that code above the
// platform layer never tests the OS itself. The values live in linux/os_facts.h and
// windows/os_facts.h; src/CMakeLists.txt puts one of the two folders on the include path.
#pragma once

#include <filesystem>
#include <string_view>

namespace talvex::platform {

// How an absolute path is written: "/home/u/a.tvx" or "E:/music/a.tvx" (also "\\srv\share").
enum class PathStyle { kPosix, kWindows };

// A UTF-8 text as a filesystem path (Windows paths are UTF-16 inside; the narrow constructor
// would read the text in the ANSI code page).
std::filesystem::path path_from_utf8(std::string_view text);

// The path as UTF-8 text (for SQLite, messages and the page).
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace talvex::platform

#include "os_facts.h"  // NOLINT(build/include_subdir): the per-OS half, chosen in CMake
