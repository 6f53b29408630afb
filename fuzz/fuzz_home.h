// A private HOME for targets that reach code which resolves the profile folder, so a fuzz run
// never reads or writes the real user's wallet, history or key-protection files.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace talvex::fuzz {

enum class DataDir {
  kAbsent,     // `.talvex` does not exist: the wallet and history create it on first use
  kNotAFolder  // `.talvex` is a plain file, so every file inside it fails to open at once
};

// Makes a fresh folder under the temporary directory, points HOME at it and removes it when
// the process exits normally.
inline std::filesystem::path use_private_home(DataDir data_dir) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/talvex-fuzz-home-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  static const std::filesystem::path home = pattern;
  if (data_dir == DataDir::kNotAFolder) std::ofstream(home / ".talvex") << "not a folder\n";
  if (::setenv("HOME", home.c_str(), 1) != 0) std::abort();
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  });
  return home;
}

}  // namespace talvex::fuzz
