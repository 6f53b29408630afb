// Reading files on the page's behalf, and the lock that serialises writers of one file.
#include <windows.h>

#include <cwctype>
#include <filesystem>
#include <vector>

#include "platform/platform.h"

namespace talvex::platform {

namespace fs = std::filesystem;

fs::path comparable(const fs::path& path) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) out = path.lexically_normal();
  // File names ignore case: one spelling for comparisons.
  std::wstring text = out.native();
  if (!text.empty()) {
    ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  }
  return fs::path(text);
}

void restrict_to_owner(const fs::path&) {
  // A folder in the user's profile is private to that user already.
}

namespace {

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};

std::string last_error() { return os_error_text(static_cast<int>(::GetLastError())); }

// Where the open file really lives, or nothing.
std::optional<fs::path> final_path(HANDLE h) {
  std::vector<wchar_t> buf(512);
  for (;;) {
    const DWORD n = ::GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return std::nullopt;
    if (n < buf.size()) {
      std::wstring p(buf.data(), n);
      // "\\?\C:\..." -> "C:\...", "\\?\UNC\server\share" -> "\\server\share"
      if (p.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        p = L"\\\\" + p.substr(8);
      } else if (p.rfind(L"\\\\?\\", 0) == 0) {
        p = p.substr(4);
      }
      return fs::path(p);
    }
    buf.resize(n + 1);
  }
}

// Whether the open file is one of the host's own: where it really lives (links and ".."
// resolved by the system, case ignored), or another name of a file in a secret folder.
bool is_secret(HANDLE h, const BY_HANDLE_FILE_INFORMATION& info) {
  const auto real = final_path(h);
  if (!real || is_in_secret_folder(*real)) return true;  // unknown counts as secret
  if (info.nNumberOfLinks <= 1) return false;
  std::error_code ec;
  for (const fs::path& folder : secret_folders()) {
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      Handle other;
      other.h = ::CreateFileW(it->path().c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      BY_HANDLE_FILE_INFORMATION o{};
      if (other.h != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(other.h, &o) &&
          o.dwVolumeSerialNumber == info.dwVolumeSerialNumber &&
          o.nFileIndexHigh == info.nFileIndexHigh && o.nFileIndexLow == info.nFileIndexLow) {
        return true;
      }
    }
  }
  return false;
}

UserFile failed(std::string text, bool missing = false) {
  UserFile f;
  f.missing = missing;
  f.error = std::move(text);
  return f;
}

}  // namespace

UserFile read_user_file(const fs::path& path, std::size_t max_size, std::size_t front,
                        std::size_t back) {
  if (path.native().find(L'\0') != std::wstring::npos) {
    return failed(os_error_text(ERROR_INVALID_NAME));
  }
  Handle file;
  // Opened with the rights of a plain reader; a directory needs the backup flag to be opened
  // at all, which lets it be told apart below.
  file.h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr);
  if (file.h == INVALID_HANDLE_VALUE) {
    const DWORD e = ::GetLastError();
    return failed(os_error_text(static_cast<int>(e)),
                  e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.h, &info)) return failed(last_error());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    return failed(os_error_text(ERROR_ACCESS_DENIED));
  }
  if (::GetFileType(file.h) != FILE_TYPE_DISK) {
    return failed("not a regular file (a device, pipe or socket)");
  }
  if (is_secret(file.h, info)) return failed(os_error_text(ERROR_FILE_NOT_FOUND), true);
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                             info.nFileSizeLow;
  if (size > max_size) {
    return failed("file too large: " + std::to_string(size) + " bytes, the limit is " +
                  std::to_string(max_size));
  }
  UserFile f;
  f.bytes.assign(front + size + back, '\0');
  std::uint64_t got = 0;
  while (got < size) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::uint64_t>(size - got, 1u << 30));
    DWORD n = 0;
    if (!::ReadFile(file.h, f.bytes.data() + front + got, chunk, &n, nullptr)) {
      return failed(last_error());
    }
    if (n == 0) break;  // shrank while read: the bytes that are there
    got += n;
  }
  if (got < size) f.bytes.erase(front + got, size - got);
  f.ok = true;
  return f;
}

Result<FileLock> lock_exclusive(const fs::path& target) {
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(L".");
  const fs::path lock_path = dir / (L"." + target.filename().wstring() + L".lock");
  HANDLE h = ::CreateFileW(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return err(last_error());
  OVERLAPPED whole{};
  if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    const std::string e = last_error();
    ::CloseHandle(h);
    return err(e);
  }
  FileLock lock;
  // Closing the handle releases the lock.
  lock.held_ = std::shared_ptr<void>(nullptr, [h](void*) { ::CloseHandle(h); });
  return lock;
}

}  // namespace talvex::platform
