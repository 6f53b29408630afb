/*
 * Linux side of the platform layer: it finds the profile folder, formats errno text, creates the
 * data folder, reads whole files and replaces files atomically. atomic_replace writes a fresh
 * temporary beside the target, flushes it, renames it over the target, then flushes the folder and
 * clears stale temporaries. Every failure before the rename removes the temporary. Paths with an
 * embedded NUL are refused before any system call.
 */
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/detail.h"
#include "platform/platform.h"

namespace talvex::platform {

std::optional<std::filesystem::path> profile_folder() {
  // An empty $HOME counts as unset and falls back to the password entry of the real uid.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::filesystem::path(home);
  }
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

std::string os_error_text(const std::error_code& ec) { return os_error_text(ec.value()); }

std::string os_error_text(int code) {
  char buf[256];
  // GNU strerror_r may return a static string instead of filling buf.
  const char* msg = strerror_r(code, buf, sizeof buf);
  // For example, errno 2 gives "No such file or directory (os error 2)".
  return std::string(msg) + " (os error " + std::to_string(code) + ")";
}

namespace {

// Loops over short writes and retries EINTR. It returns 0 on success, or the errno of the failing
// write.
int write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

bool has_nul(const std::filesystem::path& path) {
  return path.native().find('\0') != std::string::npos;
}

}  // namespace

Result<void> atomic_replace(const std::filesystem::path& target, std::string_view bytes,
                            FileMode mode) {
  if (has_nul(target)) return err(os_error_text(EINVAL));
  const std::filesystem::path dir =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::filesystem::path tmp = detail::temp_name_for(target);
  // kProgram opens as 0700 and then takes its real mode from fchmod below.
  const mode_t open_mode = mode == FileMode::kShared      ? 0644
                           : mode == FileMode::kOwnerOnly ? 0600
                                                          : 0700;
  // O_EXCL makes the open fail when the name already exists, instead of writing through an
  // existing file or symlink.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, open_mode);
  if (fd < 0) return err(os_error_text(errno));
  auto fail = [&](int code) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return err(os_error_text(code));
  };
  // fchmod, unlike the open mode, is not narrowed by the umask.
  if (mode == FileMode::kProgram) {
    struct stat st {};
    // Copies all permission bits of the target, including the setuid, setgid and sticky bits, or
    // uses 0755 when the target cannot be stat'ed.
    const mode_t keep = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
    if (::fchmod(fd, keep) != 0) return fail(errno);
  }
  if (int e = write_all(fd, bytes); e != 0) return fail(e);
  // The data must reach the disk before the rename points the target's name at it.
  if (::fsync(fd) != 0) return fail(errno);
  // close can report a deferred write error. The descriptor is gone by then, so fail, which closes
  // again, is not used.
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return err(os_error_text(e));
  }
  // The rename replaces the target atomically. It needs the temporary on the same file system,
  // hence the same folder.
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return err(os_error_text(e));
  }
  // Make the rename itself durable; a failure here does not undo the replacement.
  if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  detail::remove_stale_temporaries(target);
  return {};
}

namespace detail {

std::optional<std::string> create_data_folder(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A folder that already exists is not an error here.
  if (ec) return os_error_text(ec);
  return std::nullopt;
}

}  // namespace detail

Result<std::string> read_file(const std::filesystem::path& path) {
  if (has_nul(path)) return err(os_error_text(EINVAL));
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return err(os_error_text(errno));
  std::string out;
  struct stat st {};
  // The size is only a reservation hint. The loop reads until end of file either way.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    out.reserve(static_cast<size_t>(st.st_size));
  }
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return err(os_error_text(e));
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace talvex::platform
