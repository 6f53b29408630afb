// Windows: the artifact is the release's installer. It is written to the user's temp folder
// and started in passive mode ("/P": progress shown, no questions; the installer build must
// accept that switch and start the program again when it is done). Starting it ends this
// process, because the installer replaces files the process holds open.
#include <windows.h>

#include <vector>

#include "platform/platform.h"
#include "update/program.h"

namespace talvex::update::detail {

namespace {

std::string last_error_text(const std::string& what) {
  return what + ": " + platform::os_error_text(static_cast<int>(::GetLastError()));
}

}  // namespace

Result<std::filesystem::path> running_program() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return err(last_error_text("cannot find the running program"));
    if (n < buf.size()) return std::filesystem::path(std::wstring(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

Result<void> install_artifact(std::string_view bytes, const std::string& version,
                              const std::filesystem::path& /*program*/) {
  wchar_t temp_dir[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp_dir);
  if (n == 0 || n > MAX_PATH) return err(last_error_text("cannot find the temp folder"));
  // The version comes from a verified trusted comment: digits and dots only.
  const std::filesystem::path installer =
      std::filesystem::path(temp_dir) /
      std::filesystem::path("talvex-update-" + version + "-setup.exe");
  remove_finished_installers();
  if (auto w = platform::atomic_replace(installer, bytes); !w) {
    return err("cannot write the installer: " + w.error());
  }
  std::wstring cmd = L"\"" + installer.wstring() + L"\" /P";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(installer.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi)) {
    const std::string why = last_error_text("cannot start the installer");
    ::DeleteFileW(installer.c_str());
    return err(why);
  }
  // A running installer cannot be deleted (its image holds the file): the program removes it
  // at its next update check (remove_finished_installers).
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  ::ExitProcess(0);
}

void remove_finished_installers() {
  wchar_t temp_dir[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp_dir);
  if (n == 0 || n > MAX_PATH) return;
  const std::filesystem::path dir(temp_dir);
  WIN32_FIND_DATAW found;
  HANDLE h = ::FindFirstFileW((dir / L"talvex-update-*-setup.exe").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    // One still running is in use and stays until a later check.
    ::DeleteFileW((dir / found.cFileName).c_str());
  } while (::FindNextFileW(h, &found));
  ::FindClose(h);
}

Result<void> restart_program(const std::filesystem::path& program) {
  // The command line of this run, program name included, for the new process.
  std::wstring cmd = ::GetCommandLineW();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi)) {
    return err(last_error_text("restart failed"));
  }
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  ::ExitProcess(0);
}

}  // namespace talvex::update::detail
