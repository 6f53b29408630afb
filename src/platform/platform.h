// Per-OS facts behind one interface: the user's profile folder, the data directory,
// atomic file replacement and the text of operating-system errors.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace talvex::platform {

// The current user's profile folder (Linux: $HOME, else the password database), or nothing.
std::optional<std::filesystem::path> profile_folder();

// Name of the per-user data directory inside the profile folder.
inline constexpr std::string_view kDataDirName = ".talvex";

enum class DataDirFailure { kNoProfile, kCreateFailed };

struct DataDirResult {
  std::optional<std::filesystem::path> path;  // set on success
  DataDirFailure failure = DataDirFailure::kNoProfile;
  std::string os_error;  // set for kCreateFailed
};

// Resolves `<profile>/.talvex`, creating it with missing parents when nothing exists under
// that name. Anything already present under the name (even a plain file) counts as present.
DataDirResult data_directory();

// "<system message> (os error N)" for an errno (Linux) or GetLastError code (Windows).
std::string os_error_text(int code);

// Same text for a std::error_code from the filesystem library.
std::string os_error_text(const std::error_code& ec);

// Who may use a file that atomic_replace writes (Linux modes; Windows files take the folder's).
enum class FileMode {
  kShared,      // 0644, narrowed by the umask
  kOwnerOnly,   // 0600
  kExecutable,  // 0755 exactly, whatever the umask: a program others run too
};

// Replaces `target` with `bytes` so that readers see either the old or the new content,
// never a mix: temporary file in the same folder, write, flush to disk, rename over the
// target. On failure the temporary file is removed and the target is untouched. The
// temporaries that earlier writes of the same target left when killed part-way are removed
// once a minute old.
// Both file operations refuse a path with an embedded NUL (the OS's invalid-argument text):
// the system call would stop at the NUL and act on a shorter name.
Result<void> atomic_replace(const std::filesystem::path& target, std::string_view bytes,
                            FileMode mode = FileMode::kShared);

// Reads a whole file; the error is the OS error text.
Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace talvex::platform
