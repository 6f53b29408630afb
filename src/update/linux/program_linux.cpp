#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/platform.h"
#include "update/program.h"

namespace talvex::update::detail {

namespace {

std::string fail_text(const std::filesystem::path& program, int code) {
  return "cannot install the update over " + program.string() + ": " +
         platform::os_error_text(code);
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
  // Through a temporary file in the same folder, renamed over the program: a crash leaves
  // either the old or the new program, never a mix. The running process keeps its old file.
  if (auto written = platform::atomic_replace(program, bytes, platform::FileMode::kProgram);
      !written) {
    // Typically a system-wide install the user may not change; the caller offers the browser.
    return err("cannot install the update over " + program.string() + ": " + written.error());
  }
  return {};
}

void remove_finished_installers() {}  // the artifact is written over the program itself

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
