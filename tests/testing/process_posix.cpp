// POSIX half of the test helpers: child processes, the environment, error texts.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "testing/temp_home.h"

namespace talvex::testing {

std::optional<std::string> get_env(const std::string& name) {
  const char* v = getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

void set_env(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

std::string os_message(int code) { return std::strerror(code); }

// Both not-found kinds fall to ENOENT, since POSIX has no separate code for a missing folder.
std::string os_error(OsError kind) {
  const int code = kind == OsError::kIsAFolder     ? EISDIR
                   : kind == OsError::kInvalidName ? EINVAL
                                                   : ENOENT;
  return os_message(code) + " (os error " + std::to_string(code) + ")";
}

const bool kHasPosixShell = true;

ProcessResult run_process(const std::vector<std::string>& argv, const std::filesystem::path& home,
                          const std::string& input, int timeout_s) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // O_CLOEXEC keeps every pipe end out of the exec'd program; the dup2 copies onto 0, 1 and 2 in
  // the child lose that flag, so only the standard streams survive execv.
  if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // Only the child's environment changes; the test process keeps its own HOME.
    setenv("HOME", home.c_str(), 1);
    setenv("TALVEX_TEST_PROFILE", home.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails; 127 is then the exit code the parent sees.
    _exit(127);
  }
  // Closing the parent's copies of the child's ends lets reads see end of file once the child
  // exits.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // With SIGPIPE ignored, writing to a child that has already exited returns an error instead of
  // killing the test process.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  // Empty input closes stdin at once so the child sees end of file instead of waiting.
  if (input.empty()) {
    close(in_pipe[1]);
    in_pipe[1] = -1;
  }
  ProcessResult r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  bool out_open = true, err_open = true;
  // Both output streams are read and stdin is fed in the same poll loop, so a child that fills one
  // pipe while the parent is busy with another cannot stall.
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    int out_i = -1, err_i = -1, in_i = -1;
    if (out_open) {
      fds[n] = {out_pipe[0], POLLIN, 0};
      out_i = n++;
    }
    if (err_open) {
      fds[n] = {err_pipe[0], POLLIN, 0};
      err_i = n++;
    }
    if (in_pipe[1] >= 0) {
      fds[n] = {in_pipe[1], POLLOUT, 0};
      in_i = n++;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    // On timeout the child is killed; waitpid then reports a signal and exit_code becomes -1.
    if (left <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    // A failed poll, such as one interrupted by a signal, is retried; the deadline still bounds
    // the loop.
    if (poll(fds, n, static_cast<int>(left)) < 0) continue;
    char buf[65536];
    auto drain = [&](int idx, int fd, std::string& into, bool& open) {
      if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t k = read(fd, buf, sizeof buf);
      // A read of 0 (end of file) or an error ends that stream for the loop.
      if (k <= 0) {
        open = false;
      } else {
        into.append(buf, static_cast<size_t>(k));
      }
    };
    drain(out_i, out_pipe[0], r.out, out_open);
    drain(err_i, err_pipe[0], r.err, err_open);
    if (in_i >= 0 && (fds[in_i].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t k = write(in_pipe[1], input.data() + written, input.size() - written);
      if (k > 0) written += static_cast<size_t>(k);
      // A failed write, such as EPIPE after the child has exited, drops the rest of the input and
      // closes stdin.
      if (k <= 0 || written == input.size()) {
        close(in_pipe[1]);
        in_pipe[1] = -1;
      }
    }
  }
  if (in_pipe[1] >= 0) close(in_pipe[1]);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace talvex::testing
