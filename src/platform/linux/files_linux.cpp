// Reading files on the page's behalf, and the lock that serialises writers of one file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/platform.h"

namespace talvex::platform {

namespace fs = std::filesystem;

fs::path comparable(const fs::path& path) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? path.lexically_normal() : out;
}

void restrict_to_owner(const fs::path& folder) {
  std::error_code ec;
  fs::permissions(folder, fs::perms::owner_all, ec);
}

namespace {

// Whether the open file is one of the host's own: where it really lives (symlinks and ".."
// resolved by the kernel), or another name of a file in a secret folder (a hard link).
bool is_secret(int fd, const struct stat& st) {
  std::error_code ec;
  const fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  if (ec || is_in_secret_folder(real)) return true;  // unknown counts as secret
  if (st.st_nlink <= 1) return false;
  for (const fs::path& folder : secret_folders()) {
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      struct stat other {};
      if (::lstat(it->path().c_str(), &other) == 0 && other.st_dev == st.st_dev &&
          other.st_ino == st.st_ino) {
        return true;
      }
    }
  }
  return false;
}

UserFile failed(std::string text, bool missing = false) {
  UserFile f;
  f.missing = missing;
  f.error = std::move(text);
  return f;
}

}  // namespace

UserFile read_user_file(const fs::path& path, std::size_t max_size, std::size_t front,
                        std::size_t back) {
  if (path.native().find('\0') != std::string::npos) return failed(os_error_text(EINVAL));
  // Non-blocking, so a pipe without a writer opens at once; O_NOCTTY, so a terminal device
  // never becomes this process's terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int e = errno;
    return failed(os_error_text(e), e == ENOENT || e == ENOTDIR);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failed(os_error_text(errno));
  if (S_ISDIR(st.st_mode)) return failed(os_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return failed("not a regular file (a device, pipe or socket)");
  if (is_secret(fd, st)) return failed(os_error_text(ENOENT), true);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > max_size) {
    return failed("file too large: " + std::to_string(size) + " bytes, the limit is " +
                  std::to_string(max_size));
  }
  UserFile f;
  f.bytes.assign(front + size + back, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, f.bytes.data() + front + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(os_error_text(errno));
    if (n == 0) break;  // shrank while read: the bytes that are there
    got += static_cast<std::size_t>(n);
  }
  if (got < size) f.bytes.erase(front + got, size - got);
  f.ok = true;
  return f;
}

Result<FileLock> lock_exclusive(const fs::path& target) {
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const fs::path lock_path = dir / ("." + target.filename().string() + ".lock");
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return err(os_error_text(errno));
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int e = errno;
    ::close(fd);
    return err(os_error_text(e));
  }
  FileLock lock;
  // Closing the descriptor releases the lock.
  lock.held_ = std::shared_ptr<void>(nullptr, [fd](void*) { ::close(fd); });
  return lock;
}

}  // namespace talvex::platform
