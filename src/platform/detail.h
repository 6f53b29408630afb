// Internal to the platform library: what the per-OS files share or provide to the common one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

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

}  // namespace talvex::platform::detail
