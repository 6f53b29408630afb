// Windows half of the test helpers: child processes, the environment, error texts.
#include <windows.h>

#include <string>
#include <thread>

#include "testing/temp_home.h"

namespace talvex::testing {

namespace {

// Converts UTF-8 to UTF-16 in two calls: the first returns the length, the second fills the
// buffer. Empty text returns early because a zero length is not a valid count for the call.
std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// Same two-call scheme from UTF-16 back to UTF-8.
std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// One argument as the C runtime's command-line parser reads it back.
std::wstring quote(const std::wstring& arg) {
  // Arguments without whitespace or quotes pass unchanged; an empty one still gets quotes so it is
  // not lost.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  // Backslashes are counted in runs because the parser reads them literally except right before a
  // quote.
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == arg.size()) {
      out.append(backslashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      // A run before a quote is doubled, plus one backslash to escape the quote itself: say "hi"
      // becomes "say \"hi\"".
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    out.push_back(arg[i]);
  }
  out.push_back(L'"');
  return out;
}

// This process's environment with HOME and TALVEX_TEST_PROFILE set to `home`.
std::wstring environment_for(const std::filesystem::path& home) {
  std::wstring block;
  LPWCH env = GetEnvironmentStringsW();
  // The block is a list of NUL-terminated strings that ends with an empty one.
  for (const wchar_t* p = env; *p != L'\0'; p += wcslen(p) + 1) {
    const std::wstring entry(p);
    const std::wstring upper = [&] {
      // The '=' search starts at index 1 so entries whose name begins with '=' are not cut to an
      // empty name. The name is uppercased because Windows matches variable names without regard
      // to case.
      std::wstring u = entry.substr(0, entry.find(L'=', 1));
      for (auto& c : u) c = static_cast<wchar_t>(towupper(c));
      return u;
    }();
    if (upper == L"HOME" || upper == L"TALVEX_TEST_PROFILE") continue;
    block += entry;
    block.push_back(L'\0');
  }
  FreeEnvironmentStringsW(env);
  // Appended after any old copies were skipped, so the child sees exactly one of each.
  for (const wchar_t* name : {L"HOME=", L"TALVEX_TEST_PROFILE="}) {
    block += name + home.wstring();
    block.push_back(L'\0');
  }
  // The extra NUL is the empty string that ends the block.
  block.push_back(L'\0');
  return block;
}

// Reads until ReadFile fails or returns nothing, which is how end of pipe shows once every write
// end is closed.
void drain(HANDLE h, std::string* into) {
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) into->append(buf, n);
}

}  // namespace

std::optional<std::string> get_env(const std::string& name) {
  const std::wstring w = wide(name);
  const DWORD n = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
  // Zero means the variable is unset. A set but empty variable returns 1, for its terminator, and
  // comes back as empty text.
  if (n == 0) return std::nullopt;
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(w.c_str(), value.data(), n);
  // n counts the terminating NUL and got does not, so the resize drops it.
  value.resize(got);
  return narrow(value);
}

void set_env(const std::string& name, const std::optional<std::string>& value) {
  // A null value deletes the variable.
  SetEnvironmentVariableW(wide(name).c_str(), value ? wide(*value).c_str() : nullptr);
}

std::string os_message(int code) {
  LPWSTR buf = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
  // FORMAT_MESSAGE_ALLOCATE_BUFFER hands back a buffer that must be released with LocalFree; a
  // failed lookup gives empty text.
  std::wstring msg = n ? std::wstring(buf, n) : std::wstring();
  LocalFree(buf);
  // System texts end in a line break, sometimes after a space, which is trimmed so the text can
  // sit inside a one-line error message.
  while (!msg.empty() && (msg.back() == L'\r' || msg.back() == L'\n' || msg.back() == L' ')) {
    msg.pop_back();
  }
  return narrow(msg);
}

std::string os_error(OsError kind) {
  const DWORD code = kind == OsError::kFileNotFound     ? ERROR_FILE_NOT_FOUND
                     : kind == OsError::kFolderNotFound ? ERROR_PATH_NOT_FOUND
                     : kind == OsError::kIsAFolder      ? ERROR_ACCESS_DENIED
                                                        : ERROR_INVALID_NAME;
  return os_message(static_cast<int>(code)) + " (os error " + std::to_string(code) + ")";
}

const bool kHasPosixShell = false;

ProcessResult run_process(const std::vector<std::string>& argv, const std::filesystem::path& home,
                          const std::string& input, int timeout_s) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in_r, in_w, out_r, out_w, err_r, err_w;
  // All six handles start inheritable so the child can receive its ends through STARTUPINFO.
  CreatePipe(&in_r, &in_w, &inherit, 0);
  CreatePipe(&out_r, &out_w, &inherit, 0);
  CreatePipe(&err_r, &err_w, &inherit, 0);
  // The parent's ends stay out of the child.
  SetHandleInformation(in_w, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(out_r, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_r, HANDLE_FLAG_INHERIT, 0);

  std::wstring cmd;
  // Each argument is quoted for the C runtime's parser and joined with single spaces.
  for (const auto& a : argv) cmd += (cmd.empty() ? L"" : L" ") + quote(wide(a));
  std::wstring env = environment_for(home);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in_r;
  si.hStdOutput = out_w;
  si.hStdError = err_w;
  PROCESS_INFORMATION pi{};
  // Naming the program separately keeps CreateProcessW from searching a path for it or splitting
  // it off the command line.
  const std::wstring program = wide(argv.at(0));
  const BOOL started =
      CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, env.data(), nullptr, &si, &pi);
  // The child's ends are closed in the parent whether or not it started, so the readers see end of
  // file once the child exits.
  CloseHandle(in_r);
  CloseHandle(out_w);
  CloseHandle(err_w);
  ProcessResult r;
  // On failure exit_code stays -1 and err says why.
  if (!started) {
    r.err = "cannot start " + argv[0] + ": " + os_message(static_cast<int>(GetLastError()));
    CloseHandle(in_w);
    CloseHandle(out_r);
    CloseHandle(err_r);
    return r;
  }
  // Separate threads read both pipes and write stdin, so no full pipe can stall the child or the
  // wait below.
  std::thread out_reader(drain, out_r, &r.out);
  std::thread err_reader(drain, err_r, &r.err);
  std::thread writer([&] {
    DWORD n = 0;
    size_t done = 0;
    while (done < input.size() && WriteFile(in_w, input.data() + done,
                                            static_cast<DWORD>(input.size() - done), &n, nullptr)) {
      done += n;
    }
    // Closing the write end tells the child input has ended, also after a failed write.
    CloseHandle(in_w);
  });
  const DWORD waited = WaitForSingleObject(pi.hProcess, static_cast<DWORD>(timeout_s) * 1000);
  // On timeout the child is terminated and waited for, so its pipe ends close and the threads can
  // be joined.
  if (waited != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, INFINITE);
  }
  writer.join();
  out_reader.join();
  err_reader.join();
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  // A timed-out run reports -1, not the 1 given to TerminateProcess.
  r.exit_code = waited == WAIT_OBJECT_0 ? static_cast<int>(code) : -1;
  CloseHandle(out_r);
  CloseHandle(err_r);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return r;
}

}  // namespace talvex::testing
