// Windows implementation of the platform layer. Built only on Windows.
#include <windows.h>
//
#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "platform/detail.h"
#include "platform/os.h"
#include "platform/platform.h"

namespace talvex::platform {

namespace {

// GetLastError is read at once, so call this before any other Win32 call that could overwrite the
// thread's last error.
std::string last_error_text() { return os_error_text(static_cast<int>(::GetLastError())); }

// The wide-string APIs would stop at an embedded NUL and act on a shorter name, so callers turn
// such a path away up front with ERROR_INVALID_NAME.
bool has_nul(const std::filesystem::path& path) {
  return path.native().find(L'\0') != std::wstring::npos;
}

#ifdef TALVEX_TEST_PROFILE_ENV
// Test builds only: Wine answers FOLDERID_Profile from its own prefix whatever USERPROFILE
// says, so the tests name a scratch profile folder here. Release builds never read it.
std::optional<std::filesystem::path> test_profile_folder() {
  // Asked with no buffer, the call returns the size needed including the terminating NUL: 0 means
  // the variable is unset and 1 means it is set but empty, and neither gives a folder.
  const DWORD n = ::GetEnvironmentVariableW(L"TALVEX_TEST_PROFILE", nullptr, 0);
  if (n <= 1) return std::nullopt;
  std::wstring value(n, L'\0');
  const DWORD got = ::GetEnvironmentVariableW(L"TALVEX_TEST_PROFILE", value.data(), n);
  // On success the second call returns the length without the NUL, so it must be below n; a result
  // of n or more means the value grew between the two calls, and it is dropped.
  if (got == 0 || got >= n) return std::nullopt;
  value.resize(got);
  return std::filesystem::path(value);
}
#endif

}  // namespace

std::optional<std::filesystem::path> profile_folder() {
#ifdef TALVEX_TEST_PROFILE_ENV
  // In test builds a set TALVEX_TEST_PROFILE wins over the system's answer.
  if (auto scratch = test_profile_folder()) return scratch;
#endif
  PWSTR raw = nullptr;
  HRESULT hr = SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &raw);
  std::optional<std::filesystem::path> out;
  if (SUCCEEDED(hr) && raw != nullptr) out = std::filesystem::path(raw);
  CoTaskMemFree(raw);  // required even when the call failed
  return out;
}

std::string os_error_text(int code) {
  LPWSTR buf = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates buf itself, hence the cast of &buf
  // and the LocalFree below; n counts wide characters and is 0 on failure.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(code), 0,
                           reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
  std::wstring msg = n ? std::wstring(buf, n) : L"Unknown error";
  LocalFree(buf);
  // System messages end in a line break, which is trimmed so the code suffix stays on the same
  // line: "Access is denied.\r\n" for code 5 becomes "Access is denied. (os error 5)".
  while (!msg.empty() && (msg.back() == L'\r' || msg.back() == L'\n' || msg.back() == L' ')) {
    msg.pop_back();
  }
  // The first call only measures the UTF-8 length and the second fills the string; both pass the
  // length explicitly, so no terminator is written.
  int len = WideCharToMultiByte(CP_UTF8, 0, msg.c_str(), static_cast<int>(msg.size()), nullptr,
                                0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, msg.c_str(), static_cast<int>(msg.size()), utf8.data(), len,
                      nullptr, nullptr);
  return utf8 + " (os error " + std::to_string(code) + ")";
}

std::string os_error_text(const std::error_code& ec) {
  // mingw's filesystem library reports errno values (generic category): FormatMessageW would
  // read them as Windows codes and give another error's text.
  if (ec.category() == std::system_category()) return os_error_text(ec.value());
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

namespace detail {

// Through the Win32 API, so a failure answers the Windows error and its Windows text.
std::optional<std::string> create_data_folder(const std::filesystem::path& dir) {
  // Returns nothing on success and the error text otherwise.
  if (has_nul(dir)) return os_error_text(ERROR_INVALID_NAME);
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path p = dir; !p.empty(); p = p.parent_path()) {
    const DWORD attributes = ::GetFileAttributesW(p.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) break;
    missing.push_back(p);
    // Stops at the root, so the walk ends even when the root itself is missing.
    if (p == p.root_path() || p.parent_path() == p) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // ERROR_ALREADY_EXISTS is tolerated, so another process creating the same level in between is
    // no failure.
    if (!::CreateDirectoryW(it->c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
      return last_error_text();
    }
  }
  return std::nullopt;
}

}  // namespace detail

// Writes the bytes to a fresh temporary beside target, flushes it, then renames it over target, so
// target holds either the old content or all of the new.
Result<void> atomic_replace(const std::filesystem::path& target, std::string_view bytes,
                            FileMode /*mode: files take the folder's access rights*/) {
  if (has_nul(target)) return err(os_error_text(ERROR_INVALID_NAME));
  std::filesystem::path tmp;
  HANDLE h = INVALID_HANDLE_VALUE;
  // CREATE_NEW never opens another writer's temporary; a clash of names only draws again.
  for (int attempt = 0; attempt < 8 && h == INVALID_HANDLE_VALUE; ++attempt) {
    tmp = detail::temp_name_for(target);
    h = ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
    // Any error other than a name clash ends the attempts at once; after eight clashes h is still
    // invalid and the last error is reported.
    if (h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) return err(last_error_text());
  // Closes and deletes the temporary; the caller reads the error code first, because CloseHandle
  // may change the last error.
  auto fail = [&](DWORD code) {
    ::CloseHandle(h);
    ::DeleteFileW(tmp.c_str());
    return err(os_error_text(static_cast<int>(code)));
  };
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // Chunks of at most 1 GiB keep the count within a DWORD; a short write advances by what was
    // written and the loop sends the rest.
    DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!::WriteFile(h, p, chunk, &written, nullptr)) return fail(::GetLastError());
    p += written;
    left -= written;
  }
  // The data reaches the disk before the name points at it, and MOVEFILE_WRITE_THROUGH makes the
  // move return only once it is done.
  if (!::FlushFileBuffers(h)) return fail(::GetLastError());
  ::CloseHandle(h);
  if (!::MoveFileExW(tmp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD e = ::GetLastError();
    ::DeleteFileW(tmp.c_str());
    return err(os_error_text(static_cast<int>(e)));
  }
  // Clears temporaries older than a minute that died writers left behind; its errors are ignored.
  detail::remove_stale_temporaries(target);
  return {};
}

// Sharing only reading, the open fails while another handle holds the file for writing; it reads
// in 64 KiB blocks until ReadFile reports 0 bytes.
Result<std::string> read_file(const std::filesystem::path& path) {
  if (has_nul(path)) return err(os_error_text(ERROR_INVALID_NAME));
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return err(last_error_text());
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
