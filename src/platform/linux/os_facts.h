// Linux's values of platform/os.h (included from there only).
#pragma once

#include <string_view>

namespace talvex::platform {

// The update feed's platform entry, and the platform a signed release must name.
inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";
inline constexpr PathStyle kNativePathStyle = PathStyle::kPosix;
// The window takes its icon from PNG images linked into the program.
inline constexpr bool kWindowIconFromImages = true;

}  // namespace talvex::platform
