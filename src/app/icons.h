// The window icon in several sizes, as PNG images built into the program.
#pragma once

#include <string_view>
#include <vector>

namespace talvex::app {

// 32, 64, 128 and 256 pixels square, from the icons/ folder of the source tree.
std::vector<std::string_view> window_icons();

}  // namespace talvex::app
