#include <system_error>

#include "platform/detail.h"
#include "platform/platform.h"

namespace talvex::platform {

std::string os_error_text(const std::error_code& ec) { return os_error_text(ec.value()); }

DataDirResult data_directory() {
  DataDirResult r;
  auto profile = profile_folder();
  if (!profile) return r;
  std::filesystem::path dir = *profile / kDataDirName;
  std::error_code ec;
  // A name that exists in any form counts as present: opening files inside it then fails
  // with the precise error of whatever is there.
  if (!std::filesystem::exists(std::filesystem::symlink_status(dir, ec))) {
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      r.failure = DataDirFailure::kCreateFailed;
      r.os_error = os_error_text(ec);
      return r;
    }
    // It holds the vault and the transfer history: the owner's alone (an existing folder is
    // left as the user keeps it). Windows profile folders are private to their user already.
    restrict_to_owner(dir);
  }
  r.path = dir;
  return r;
}

std::vector<std::filesystem::path> secret_folders() {
  std::vector<std::filesystem::path> out;
  if (auto profile = profile_folder()) out.push_back(*profile / kDataDirName);
  if (auto keys = key_protection_folder()) out.push_back(*keys);
  return out;
}

bool is_in_secret_folder(const std::filesystem::path& path) {
  const std::filesystem::path target = comparable(path);
  for (const auto& folder : secret_folders()) {
    const std::filesystem::path root = comparable(folder);
    // Component by component: "/home/u/.talvex2" is not inside "/home/u/.talvex".
    auto t = target.begin();
    auto r = root.begin();
    while (r != root.end() && t != target.end() && *r == *t) {
      ++r;
      ++t;
    }
    while (r != root.end() && r->empty()) ++r;  // a trailing separator
    if (r == root.end()) return true;
  }
  return false;
}

namespace detail {

bool any_secret_file(const std::function<bool(const std::filesystem::path&)>& same) {
  std::error_code ec;
  for (const auto& folder : secret_folders()) {
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (same(it->path())) return true;
    }
  }
  return false;
}

UserFile refused(std::string text, bool missing) {
  UserFile f;
  f.missing = missing;
  f.error = std::move(text);
  return f;
}

UserFile too_large(std::uint64_t size, std::size_t max_size) {
  return refused("file too large: " + std::to_string(size) + " bytes, the limit is " +
                 std::to_string(max_size));
}

}  // namespace detail

}  // namespace talvex::platform
