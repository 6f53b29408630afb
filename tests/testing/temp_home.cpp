/*
 * Makes a uniquely named scratch folder serve as the profile folder for a test's lifetime. The
 * destructor restores HOME and TALVEX_TEST_PROFILE and deletes the folder. Helpers read and write
 * whole files as raw bytes.
 */
#include "testing/temp_home.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace talvex::testing {

void set_profile(const std::filesystem::path& dir) {
  const std::u8string text = dir.u8string();
  // The char8_t bytes of u8string are copied unchanged into an ordinary UTF-8 std::string.
  const std::string utf8(text.begin(), text.end());
  set_env("HOME", utf8);
  set_env("TALVEX_TEST_PROFILE", utf8);
}

TempHome::TempHome() {
  std::random_device seed;
  std::mt19937_64 rng(seed());
  const auto base = std::filesystem::temp_directory_path();
  // create_directory returns true only when it made a new folder, so a clash with an existing name
  // tries another random name, up to 16 times.
  for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, "talvex-home-%016llx", static_cast<unsigned long long>(rng()));
    std::error_code ec;
    if (std::filesystem::create_directory(base / name, ec)) path_ = base / name;
  }
  if (path_.empty()) throw std::runtime_error("cannot create a scratch profile folder");
  // The previous values are saved before set_profile so the destructor can restore them, or remove
  // them again if they were unset.
  old_home_ = get_env("HOME");
  old_profile_ = get_env("TALVEX_TEST_PROFILE");
  set_profile(path_);
}

TempHome::~TempHome() {
  set_env("HOME", old_home_);
  set_env("TALVEX_TEST_PROFILE", old_profile_);
  std::error_code ec;
  // Owner permissions are added back on the folder first so a test that removed them cannot block
  // remove_all; errors are ignored in the destructor.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string read_text(const std::filesystem::path& p) {
  // A missing file reads as empty text, since the failed stream yields no bytes.
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void write_text(const std::filesystem::path& p, const std::string& s) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << s;
}

}  // namespace talvex::testing
