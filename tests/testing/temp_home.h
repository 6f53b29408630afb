// Test helpers: a throw-away profile folder and a child process speaking the bridge protocol.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace talvex::testing {

// A fresh directory under the system temp folder, set as HOME for this process while alive.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path data_dir() const { return path_ / ".talvex"; }

 private:
  std::filesystem::path path_;
  std::string old_home_;
  bool had_home_ = false;
};

struct ProcessResult {
  int exit_code = -1;  // -1 when killed by a signal
  std::string out;
  std::string err;
};

// Runs `argv` with HOME=home and `input` on standard input; waits at most `timeout_s`.
ProcessResult run_process(const std::vector<std::string>& argv, const std::filesystem::path& home,
                          const std::string& input = {}, int timeout_s = 60);

std::string read_text(const std::filesystem::path& p);
void write_text(const std::filesystem::path& p, const std::string& s);

}  // namespace talvex::testing
