// What the per-OS files of the platform layer share; not part of its interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace talvex::platform::detail {

// Whether any file in the secret folders (at any depth) is the same file, as `same` tells.
bool any_secret_file(const std::function<bool(const std::filesystem::path&)>& same);

// A refusal of read_user_file.
UserFile refused(std::string text, bool missing = false);

// The refusal of a file over the size cap.
UserFile too_large(std::uint64_t size, std::size_t max_size);

}  // namespace talvex::platform::detail
