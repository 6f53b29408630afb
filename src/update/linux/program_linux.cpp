#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/platform.h"
#include "update/program.h"

namespace talvex::update::detail {

namespace {

std::string fail_text(const std::filesystem::path& program, int code) {
  return "cannot install the update over " + program.string() + ": " +
         platform::os_error_text(code);
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

Result<std::filesystem::path> running_program() {
  std::error_code ec;
  std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) return err("cannot find the running program: " + platform::os_error_text(ec));
  // After an install the link names the replaced file; the new one lives at the same path.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() &&
      std::string_view(path).substr(path.size() - kDeleted.size()) == kDeleted) {
    path.resize(path.size() - kDeleted.size());
  }
  return std::filesystem::path(path);
}

Result<void> install_artifact(std::string_view bytes, const std::string& /*version*/,
                              const std::filesystem::path& program) {
  struct stat st {};
  if (::stat(program.c_str(), &st) != 0) return err(fail_text(program, errno));
  if (!S_ISREG(st.st_mode))
    return err("cannot install the update over " + program.string() + ": not a regular file");
  const std::filesystem::path dir =
      program.has_parent_path() ? program.parent_path() : std::filesystem::path(".");
  // A temporary file in the same folder, renamed over the program: a crash leaves either the
  // old or the new program, never a mix. The running process keeps its old file open.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
  const std::filesystem::path tmp = dir / ("." + program.filename().string() + ".update-" + suffix);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (fd < 0) {
    // Typically a system-wide install the user may not change; the caller offers the browser.
    return err(fail_text(program, errno));
  }
  auto give_up = [&](int code) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return err(fail_text(program, code));
  };
  // fchmod, unlike the open mode, is not narrowed by the umask.
  if (::fchmod(fd, 0755) != 0) return give_up(errno);
  if (int e = write_all(fd, bytes); e != 0) return give_up(e);
  if (::fsync(fd) != 0) return give_up(errno);
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    return err(fail_text(program, e));
  }
  if (::rename(tmp.c_str(), program.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    return err(fail_text(program, e));
  }
  if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

Result<void> restart_program(const std::filesystem::path& program) {
  auto cmdline = platform::read_file("/proc/self/cmdline");
  if (!cmdline) return err("restart failed: " + cmdline.error());
  std::vector<std::string> args;
  std::string_view rest = cmdline.value();
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    args.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if (args.empty()) args.push_back(program.string());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  // Descriptors of this run (window system, sockets) must not leak into the next one.
  ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execv(program.c_str(), argv.data());
  return err("restart failed: " + platform::os_error_text(errno));
}

}  // namespace talvex::update::detail
