// Folders only the current Windows user may open (the webview's user data: cookies, storage and
// caches of a wallet's window).
#pragma once

#include <filesystem>
#include <string>

namespace talvex::shell::webview2 {

// Creates `folder` and any missing parents up to `base` (which must exist), each new one with a
// protected access list that grants the current user alone full control; its contents inherit
// it. Folders that already exist are left as they are. Answers "" or the reason it failed.
std::string create_private_folders(const std::filesystem::path& base,
                                   const std::filesystem::path& folder);

}  // namespace talvex::shell::webview2
