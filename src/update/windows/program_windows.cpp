// Windows: the artifact is the release's installer. It is written to the user's temp folder
// and started in passive mode ("/P": progress shown, no questions; the installer build must
// accept that switch and start the program again when it is done). Starting it ends this
// process, because the installer replaces files the process holds open.
// windows.h must come first: shellapi.h relies on its types.
#include <windows.h>
//
#include <shellapi.h>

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

// The installer replaces the program, asking for the rights it needs itself.
Result<void> can_replace(const std::filesystem::path& /*program*/) { return {}; }

Result<void> install_artifact(std::string_view bytes, const std::string& version,
                              const std::filesystem::path& /*program*/) {
  wchar_t temp_dir[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp_dir);
  if (n == 0 || n > MAX_PATH) return err(last_error_text("cannot find the temp folder"));
  // The version comes from a verified trusted comment: digits and dots only.
  const std::filesystem::path installer =
      std::filesystem::path(temp_dir) /
      std::filesystem::path("talvex-update-" + version + "-setup.exe");
  if (auto w = platform::atomic_replace(installer, bytes); !w) {
    return err("cannot write the installer: " + w.error());
  }
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = installer.c_str();
  info.lpParameters = L"/P";
  info.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExW(&info)) return err(last_error_text("cannot start the installer"));
  ::ExitProcess(0);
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
