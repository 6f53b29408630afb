/*
 * Creates the missing folders on the way to a target folder, each with a security descriptor built
 * from the process token's user SID. The descriptor grants that one user full access and is
 * inheritable. Folders that already exist, and the base itself, are never touched. Errors come
 * back as text rather than codes, and "" means success.
 */
#include "shell/webview2/private_folder.h"

// windows.h first: sddl.h relies on its types.
#include <windows.h>
//
#include <sddl.h>

#include <memory>
#include <vector>

namespace talvex::shell::webview2 {

namespace {

std::string error_text(const char* what, DWORD code) {
  return std::string(what) + " (Windows error " + std::to_string(code) + ")";
}

// "D:P(A;OICI;FA;;;<sid>)": a protected list (nothing inherited from the parent) with one entry,
// full access for this user, passed on to files and folders below.
std::string private_descriptor(PSECURITY_DESCRIPTOR* out) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return error_text("cannot read the process token", ::GetLastError());
  }
  // The first call passes no buffer only to learn the size it needs. A size of 0 means it failed
  // outright, and the guard below then skips the second call.
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buf(size);
  const BOOL got = size > 0 && ::GetTokenInformation(token, TokenUser, buf.data(), size, &size);
  // The error is read before CloseHandle, which may overwrite it.
  const DWORD got_error = ::GetLastError();
  ::CloseHandle(token);
  if (!got) return error_text("cannot read the current user", got_error);
  LPWSTR sid = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid, &sid)) {
    return error_text("cannot name the current user", ::GetLastError());
  }
  const std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")";
  ::LocalFree(sid);
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, out,
                                                              nullptr)) {
    return error_text("cannot build the folder's access list", ::GetLastError());
  }
  return {};
}

}  // namespace

// Walks from `folder` up toward `base` and collects each path that does not exist yet. It stops at
// the first one that exists, at `base`, or at a root. For example, with base\org.example\WebView2
// and neither present, `missing` holds WebView2 and then org.example.
std::string create_private_folders(const std::filesystem::path& base,
                                   const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path p = folder; p != base && p.has_relative_path(); p = p.parent_path()) {
    if (::GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    missing.push_back(p);
  }
  if (missing.empty()) return {};
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (std::string e = private_descriptor(&descriptor); !e.empty()) return e;
  // The descriptor was allocated by ConvertStringSecurityDescriptorToSecurityDescriptorW and must
  // be released with LocalFree, including on the error returns below.
  std::unique_ptr<void, decltype(&::LocalFree)> owned(descriptor, &::LocalFree);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  // Outermost first, so each parent exists before its child is created.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!::CreateDirectoryW(it->c_str(), &attributes)) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_ALREADY_EXISTS) continue;  // made by another process meanwhile
      const std::u8string name = it->u8string();
      return error_text(("cannot create " + std::string(name.begin(), name.end())).c_str(), code);
    }
  }
  return {};
}

}  // namespace talvex::shell::webview2
