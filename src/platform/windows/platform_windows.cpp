// Windows implementation of the platform layer. Built only on Windows.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "platform/platform.h"

namespace talvex::platform {

std::optional<std::filesystem::path> profile_folder() {
  PWSTR raw = nullptr;
  HRESULT hr = SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &raw);
  std::optional<std::filesystem::path> out;
  if (SUCCEEDED(hr) && raw != nullptr) out = std::filesystem::path(raw);
  CoTaskMemFree(raw);  // required even when the call failed
  return out;
}

std::string os_error_text(int code) {
  LPWSTR buf = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(code), 0,
                           reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
  std::wstring msg = n ? std::wstring(buf, n) : L"Unknown error";
  LocalFree(buf);
  while (!msg.empty() && (msg.back() == L'\r' || msg.back() == L'\n' || msg.back() == L' ')) {
    msg.pop_back();
  }
  int len = WideCharToMultiByte(CP_UTF8, 0, msg.c_str(), static_cast<int>(msg.size()), nullptr,
                                0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, msg.c_str(), static_cast<int>(msg.size()), utf8.data(), len,
                      nullptr, nullptr);
  return utf8 + " (os error " + std::to_string(code) + ")";
}

namespace {
bool has_nul(const std::filesystem::path& path) {
  return path.native().find(L'\0') != std::wstring::npos;
}
}  // namespace

Result<void> atomic_replace(const std::filesystem::path& target, std::string_view bytes,
                            FileMode /*mode: files take the folder's access rights*/) {
  if (has_nul(target)) return err(os_error_text(ERROR_INVALID_NAME));
  std::filesystem::path tmp = target;
  tmp += L".tmp";
  HANDLE h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return err(os_error_text(static_cast<int>(GetLastError())));
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(h, p, chunk, &written, nullptr)) {
      DWORD e = GetLastError();
      CloseHandle(h);
      DeleteFileW(tmp.c_str());
      return err(os_error_text(static_cast<int>(e)));
    }
    p += written;
    left -= written;
  }
  if (!FlushFileBuffers(h)) {
    DWORD e = GetLastError();
    CloseHandle(h);
    DeleteFileW(tmp.c_str());
    return err(os_error_text(static_cast<int>(e)));
  }
  CloseHandle(h);
  if (!MoveFileExW(tmp.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD e = GetLastError();
    DeleteFileW(tmp.c_str());
    return err(os_error_text(static_cast<int>(e)));
  }
  return {};
}

Result<std::string> read_file(const std::filesystem::path& path) {
  if (has_nul(path)) return err(os_error_text(ERROR_INVALID_NAME));
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return err(os_error_text(static_cast<int>(GetLastError())));
  std::string out;
  std::vector<char> buf(1 << 16);
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h, buf.data(), static_cast<DWORD>(buf.size()), &n, nullptr)) {
      DWORD e = GetLastError();
      CloseHandle(h);
      return err(os_error_text(static_cast<int>(e)));
    }
    if (n == 0) break;
    out.append(buf.data(), n);
  }
  CloseHandle(h);
  return out;
}

}  // namespace talvex::platform
