// Per-OS facts behind one interface: the user's profile folder, the data directory,
// atomic file replacement and the text of operating-system errors.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  kProgram,     // the target's present mode exactly (0755 when there is none): a program
                // keeps who may run it, whatever the umask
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

// The folders that hold the host's own secrets: the data folder (vault, history) and the
// key-protection folder of the user-bound protection (its master key on Linux, the system's
// protection keys on Windows). Nothing inside them is read or written for the page.
std::vector<std::filesystem::path> secret_folders();

// The key-protection folder of this OS (see protect.h), or nothing without a profile folder.
std::optional<std::filesystem::path> key_protection_folder();

// Whether `path` (which need not exist) lies in a secret folder once symlinks and ".." are
// resolved (case-insensitively where the file system is).
bool is_in_secret_folder(const std::filesystem::path& path);

// A file read on the page's behalf (audio to play or to encrypt).
struct UserFile {
  bool ok = false;
  // Nothing at the path, or one of the host's own files (answered alike, so the page cannot
  // tell them apart); `error` then holds the OS's text for a missing file.
  bool missing = false;
  std::string bytes;   // when ok: `front` zero bytes, the file, `back` zero bytes
  std::string error;   // when not ok
};

// Reads a regular file of at most `max_size` bytes that is not one of the host's own: a file
// reached through any path into a secret folder (symlinks, "..", another hard link, another
// case) counts as missing; a device, pipe or socket is refused without reading (a pipe
// without a writer never blocks the open); a larger file is refused before it is read.
// `front` and `back` reserve room around the content, so it can be sealed in place.
UserFile read_user_file(const std::filesystem::path& path, std::size_t max_size,
                        std::size_t front = 0, std::size_t back = 0);

// An exclusive lock on a lock file beside `target`, held until the object goes. Every writer
// of `target` that takes it excludes the others (other processes too).
class FileLock {
 public:
  FileLock() = default;

 private:
  friend Result<FileLock> lock_exclusive(const std::filesystem::path& target);
  std::shared_ptr<void> held_;  // releases the lock when the last copy goes
};

// For the OS's files: `path` with symlinks and ".." resolved as far as it exists, in a form
// that compares equal for every spelling of one file (lower case where names ignore case).
std::filesystem::path comparable(const std::filesystem::path& path);

// Narrows a folder this program created to its owner (a no-op where the OS does it already).
void restrict_to_owner(const std::filesystem::path& folder);

// Waits for and takes the lock of `target` (the lock file `.<name>.lock` in its folder).
Result<FileLock> lock_exclusive(const std::filesystem::path& target);

}  // namespace talvex::platform
