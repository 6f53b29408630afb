// Windows' values of platform/os.h (included from there only).
#pragma once

#include <string_view>

namespace talvex::platform {

// The update feed's platform entry, and the platform a signed release must name.
inline constexpr std::string_view kUpdatePlatform = "windows-x86_64";
inline constexpr PathStyle kNativePathStyle = PathStyle::kWindows;
// The window takes its icon from the program's own icon resource (app/windows/app.rc).
inline constexpr bool kWindowIconFromImages = false;

}  // namespace talvex::platform
