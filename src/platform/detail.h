// Internal to the platform library: what the per-OS files share or provide to the common one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace talvex::platform::detail {

// Per OS: creates `dir` with its missing parents, as a folder for the user's data; nothing on
// success, the OS error text of the step that failed otherwise.
std::optional<std::string> create_data_folder(const std::filesystem::path& dir);

// A fresh temporary name beside `target` for atomic_replace: ".<name>.tmp-" and 16 random
// hexadecimal digits, so concurrent writers never share one and leftovers can be recognised.
std::filesystem::path temp_name_for(const std::filesystem::path& target);

// A write killed part-way leaves its temporary behind. The next successful write of the same
// target removes those that have not changed for a minute: a live writer's is younger.
void remove_stale_temporaries(const std::filesystem::path& target);

// Whether any file in the secret folders (at any depth) is the same file, as `same` tells.
bool any_secret_file(const std::function<bool(const std::filesystem::path&)>& same);

// A refusal of read_user_file.
UserFile refused(std::string text, bool missing = false);

// The refusal of a file over the size cap.
UserFile too_large(std::uint64_t size, std::size_t max_size);

}  // namespace talvex::platform::detail
