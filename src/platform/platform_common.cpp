#include <system_error>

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
#ifndef _WIN32
    // It holds the vault and the transfer history: the owner's alone (an existing folder is
    // left as the user keeps it). Windows profile folders are private to their user already.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
#endif
  }
  r.path = dir;
  return r;
}

}  // namespace talvex::platform
