// Test helpers: a throw-away profile folder and a child process speaking the bridge protocol.
// Portable: the per-OS parts are in process_posix.cpp / process_windows.cpp (chosen in
// tests/CMakeLists.txt).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace talvex::testing {

// Points this process's profile folder at `dir`: HOME (Linux) and, for Windows test builds,
// TALVEX_TEST_PROFILE (Wine answers the profile's known folder from its own prefix whatever
// USERPROFILE says).
void set_profile(const std::filesystem::path& dir);

// A fresh directory under the system temp folder, set as the profile folder while alive.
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
  std::optional<std::string> old_home_;
  std::optional<std::string> old_profile_;
};

struct ProcessResult {
  int exit_code = -1;  // -1 when killed (signal, or the time limit)
  std::string out;
  std::string err;
};

// Runs `argv` with its profile folder at `home` and `input` on standard input; waits at most
// `timeout_s`.
ProcessResult run_process(const std::vector<std::string>& argv, const std::filesystem::path& home,
                          const std::string& input = {}, int timeout_s = 60);

// The environment variable's value (UTF-8), or nothing; set_env with nothing removes it.
std::optional<std::string> get_env(const std::string& name);
void set_env(const std::string& name, const std::optional<std::string>& value);

// The system's own text for an OS error code (strerror / FormatMessageW), looked up at run
// time: Wine's texts differ from Windows'.
std::string os_message(int code);

// OS errors that tests provoke, named portably; os_error() answers the platform layer's text
// for the OS's own code ("<system text> (os error N)").
enum class OsError {
  kFileNotFound,    // ENOENT / ERROR_FILE_NOT_FOUND
  kFolderNotFound,  // ENOENT / ERROR_PATH_NOT_FOUND
  kIsAFolder,       // EISDIR / ERROR_ACCESS_DENIED (a folder opened as a file)
  kInvalidName,     // EINVAL / ERROR_INVALID_NAME (an embedded NUL)
};
std::string os_error(OsError kind);

// Whether /bin/sh with ulimit is there to limit a child's file size (fault injection).
extern const bool kHasPosixShell;

// A path as the page hands it over: UTF-8 text.
inline std::string utf8_of(const std::filesystem::path& p) {
  const std::u8string text = p.u8string();
  return std::string(text.begin(), text.end());
}

// The talvex-audio URL the player builds for a typed path (docs/DESIGN.md, "Protected audio
// URLs"): backslashes become "/", a drive letter gets a "/" in front ("/E:/music/a.tvx").
inline std::string audio_uri(const std::filesystem::path& p) {
  std::string path = utf8_of(p);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.size() >= 2 && path[1] == ':') path.insert(0, "/");
  return "talvex-audio://localhost" + path;
}

// How many entries a folder holds (a write that left a temporary behind shows here).
inline std::size_t entries_in(const std::filesystem::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

std::string read_text(const std::filesystem::path& p);
void write_text(const std::filesystem::path& p, const std::string& s);

}  // namespace talvex::testing
