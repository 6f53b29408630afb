#include <chrono>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>

#include "platform/detail.h"
#include "platform/os.h"
#include "platform/platform.h"

namespace talvex::platform {

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

namespace detail {

namespace {
std::string temp_prefix_for(const std::filesystem::path& target) {
  return "." + path_to_utf8(target.filename()) + ".tmp-";
}
}  // namespace

std::filesystem::path temp_name_for(const std::filesystem::path& target) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
  const std::filesystem::path dir =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  return dir / path_from_utf8(temp_prefix_for(target) + suffix);
}

void remove_stale_temporaries(const std::filesystem::path& target) {
  const std::filesystem::path dir =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::string prefix = temp_prefix_for(target);
  const auto cutoff = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = path_to_utf8(entry.path().filename());
    if (name.size() != prefix.size() + 16 || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::error_code item;
    if (!entry.is_regular_file(item) || item) continue;
    const auto changed = entry.last_write_time(item);
    if (!item && changed < cutoff) std::filesystem::remove(entry.path(), item);
  }
}

}  // namespace detail

DataDirResult data_directory() {
  DataDirResult r;
  auto profile = profile_folder();
  if (!profile) return r;
  std::filesystem::path dir = *profile / kDataDirName;
  std::error_code ec;
  // A name that exists in any form counts as present: opening files inside it then fails
  // with the precise error of whatever is there.
  if (!std::filesystem::exists(std::filesystem::symlink_status(dir, ec))) {
    if (auto failed = detail::create_data_folder(dir)) {
      r.failure = DataDirFailure::kCreateFailed;
      r.os_error = std::move(*failed);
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

}  // namespace talvex::platform
