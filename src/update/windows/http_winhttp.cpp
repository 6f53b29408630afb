// The updater's HTTP GET over WinHTTP: the system's certificate store and proxy settings, with
// the limits and behaviours of the libcurl backend (update/http.cpp): http and https only, at
// most 5 redirects and none from https to http, the size cap checked against Content-Length
// before the body and while it arrives, a stall limit and an overall limit.
// windows.h first: winhttp.h relies on its types.
#include <windows.h>
//
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "update/http.h"

namespace talvex::update::detail {

namespace {

// Counts redirects from zero, so five hops are followed and a sixth redirect response is refused.
constexpr int kMaxRedirects = 5;

// Owns one WinHTTP handle and closes it on scope exit; copying is deleted so a handle is never
// closed twice. Locals are destroyed in reverse order, so a request closes before its connection
// and the connection before the session.
struct Handle {
  HINTERNET h = nullptr;
  Handle() = default;
  explicit Handle(HINTERNET v) : h(v) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h != nullptr) ::WinHttpCloseHandle(h);
  }
  explicit operator bool() const { return h != nullptr; }
};

// Two passes: the first call, given no buffer, returns the UTF-16 length, and the second fills a
// string of exactly that size.
std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// Same two-pass scheme as wide, in the other direction.
std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

// WinHTTP's own codes (12000-12199) have their texts in winhttp.dll, not in the system table.
std::string error_text(DWORD code) {
  // FORMAT_MESSAGE_FROM_HMODULE together with FROM_SYSTEM looks in winhttp.dll first and then in
  // the system table, so both kinds of code get a text.
  LPWSTR buf = nullptr;
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                       FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   ::GetModuleHandleW(L"winhttp.dll"), code, 0,
                                   reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
  std::wstring msg = n ? std::wstring(buf, n) : std::wstring();
  ::LocalFree(buf);
  // System message texts end in CR LF and spaces; they are trimmed so the text can sit inside a
  // longer message.
  while (!msg.empty() && (msg.back() == L'\r' || msg.back() == L'\n' || msg.back() == L' ')) {
    msg.pop_back();
  }
  if (msg.empty()) msg = L"WinHTTP error";
  return narrow(msg) + " (os error " + std::to_string(code) + ")";
}

std::string last_error() { return error_text(::GetLastError()); }

bool success(DWORD status) { return status >= 200 && status <= 299; }

struct Url {
  bool https = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;  // path and query
};

Result<Url> crack(const std::wstring& text) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 asks WinHttpCrackUrl for pointers into `text` rather than copies, so the pieces
  // are copied into the Url before `text` goes away.
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(text.c_str(), static_cast<DWORD>(text.size()), 0, &parts)) {
    return err("invalid URL " + narrow(text) + ": " + last_error());
  }
  Url u;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) {
    u.https = true;
  } else if (parts.nScheme != INTERNET_SCHEME_HTTP) {
    return err("only http and https URLs are fetched: " + narrow(text));
  }
  u.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  u.port = parts.nPort;
  u.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  // The extra info is the query (and any fragment); it is joined to the path because the request
  // takes them as one object name.
  u.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (u.path.empty()) u.path = L"/";
  return u;
}

// A Location header's target against the URL that answered it (absolute, scheme-relative,
// absolute-path or relative-path references).
std::wstring resolve(const Url& base, const std::wstring& location) {
  const auto colon = location.find(L':');
  const auto slash = location.find(L'/');
  if (colon != std::wstring::npos && (slash == std::wstring::npos || colon < slash)) {
    return location;
  }
  const std::wstring scheme = base.https ? L"https:" : L"http:";
  if (location.rfind(L"//", 0) == 0) return scheme + location;
  const std::wstring origin =
      scheme + L"//" + base.host + L":" + std::to_wstring(static_cast<unsigned>(base.port));
  if (!location.empty() && location[0] == L'/') return origin + location;
  // A relative reference replaces the last path segment: base "/dl/v1/app.exe?x=1" with "app2.exe"
  // gives "/dl/v1/app2.exe".
  std::wstring dir = base.path.substr(0, base.path.find_first_of(L"?#"));
  dir = dir.substr(0, dir.rfind(L'/') + 1);
  return origin + dir + location;
}

std::wstring header_text(HINTERNET request, DWORD query) {
  DWORD size = 0;
  ::WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
  // The first query only measures: it fails with ERROR_INSUFFICIENT_BUFFER when the header exists;
  // any other outcome means the header is absent and yields an empty string.
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  // size counts bytes; the extra wide character leaves room for the terminating null that WinHTTP
  // writes.
  std::wstring out(size / sizeof(wchar_t) + 1, L'\0');
  if (!::WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, out.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  // After the second call size excludes the null, so the resize drops it.
  out.resize(size / sizeof(wchar_t));
  return out;
}

using Clock = std::chrono::steady_clock;

// The time one blocking WinHTTP call may wait: the stall limit, cut to what is left of the
// overall limit. Zero means the overall limit has passed.
class Deadline {
 public:
  explicit Deadline(const GetOptions& o) : options_(o), start_(Clock::now()) {}
  bool passed() const {
    // A zero total_timeout means there is no overall limit.
    return options_.total_timeout.count() > 0 && Clock::now() - start_ >= options_.total_timeout;
  }
  int wait_ms() const {
    // With neither limit set, 24 hours stands for an unbounded wait while staying within an int.
    std::chrono::milliseconds wait = std::chrono::hours(24);
    if (options_.stall_timeout.count() > 0) wait = options_.stall_timeout;
    if (options_.total_timeout.count() > 0) {
      const auto left =
          options_.total_timeout -
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
      // Example: a 30 s stall limit with 10 s left of the overall limit gives 10 s. The floor of 1
      // ms keeps a spent budget a short, non-zero wait.
      wait = std::min(wait, std::max(left, std::chrono::milliseconds(1)));
    }
    return static_cast<int>(wait.count());
  }
  std::string timed_out() const {
    return "Operation timed out after " +
           std::to_string(
               std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_)
                   .count()) +
           " milliseconds";
  }

 private:
  // A reference, so the GetOptions given must outlive the Deadline, as it does inside http_get.
  const GetOptions& options_;
  Clock::time_point start_;
};

void emit(const GetOptions& o, const DownloadEvent& ev) {
  // listener is a pointer to a std::function, skipped when the pointer is null or the function is
  // empty.
  if (o.listener != nullptr && *o.listener) (*o.listener)(ev);
}

void set_wait(HINTERNET request, const Deadline& deadline) {
  // The same wait goes to receive, response and send, and it is recomputed before each blocking
  // call so each one is bounded by what remains.
  DWORD ms = static_cast<DWORD>(deadline.wait_ms());
  ::WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms);
  ::WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &ms, sizeof ms);
  ::WinHttpSetOption(request, WINHTTP_OPTION_SEND_TIMEOUT, &ms, sizeof ms);
}

HINTERNET open_session() {
  // The user's proxy settings (automatic configuration included) where the system offers
  // them; the registry's WinHTTP settings otherwise.
  HINTERNET s = ::WinHttpOpen(L"talvex-updater", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  // A null from the first call falls back to the registry settings; if both fail, http_get reports
  // that the client could not start.
  if (s == nullptr) {
    s = ::WinHttpOpen(L"talvex-updater", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                      WINHTTP_NO_PROXY_BYPASS, 0);
  }
  return s;
}

}  // namespace

Result<std::string> http_get(const std::string& url_text, const GetOptions& options) {
  Handle session(open_session());
  if (!session) return err("HTTP client could not start: " + last_error());
  // Resolve, connect, send and receive all get connect_timeout at session level; set_wait later
  // overrides send and receive on each request.
  const int connect_ms = static_cast<int>(options.connect_timeout.count());
  ::WinHttpSetTimeouts(session.h, connect_ms, connect_ms, connect_ms, connect_ms);

  // One Deadline spans every redirect hop, so all hops share the overall limit.
  const Deadline deadline(options);
  auto url = crack(wide(url_text));
  if (!url) return err(url.error());
  std::wstring headers;
  // The Accept header is built once and sent on every hop.
  if (options.accept != nullptr) headers = L"Accept: " + wide(options.accept) + L"\r\n";

  for (int redirects = 0;; ++redirects) {
    // u refers into url, which is reassigned only just before continue, after u's last use.
    const Url& u = url.value();
    Handle connection(::WinHttpConnect(session.h, u.host.c_str(), u.port, 0));
    if (!connection) return err(last_error());
    Handle request(::WinHttpOpenRequest(connection.h, L"GET", u.path.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        u.https ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return err(last_error());
    // Redirects are followed here, not by WinHTTP, so each hop is checked like the first URL.
    DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
    ::WinHttpSetOption(request.h, WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects,
                       sizeof no_redirects);
    set_wait(request.h, deadline);
    if (!::WinHttpSendRequest(
            request.h, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
            static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !::WinHttpReceiveResponse(request.h, nullptr)) {
      const DWORD e = ::GetLastError();
      // A timeout before the overall limit passes is a stall and keeps WinHTTP's own text; only
      // past the overall limit is it reported as the overall timeout.
      if (e == ERROR_WINHTTP_TIMEOUT && deadline.passed()) return err(deadline.timed_out());
      return err(error_text(e));
    }
    // status stays 0 if the query fails, which then fails the success check as "HTTP status 0".
    DWORD status = 0;
    DWORD size = sizeof status;
    ::WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);

    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
      const std::wstring location = header_text(request.h, WINHTTP_QUERY_LOCATION);
      // A redirect status without a Location falls through to the status check and fails there as
      // a non-success.
      if (!location.empty()) {
        if (redirects >= kMaxRedirects) {
          return err("Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed");
        }
        const std::wstring next_text = resolve(u, location);
        auto next = crack(next_text);
        if (!next) return err("redirect refused: " + next.error());
        // Going from https to http is refused; going from http to https is allowed.
        if (u.https && !next.value().https) {
          return err("redirect refused: " + url_text + " leads to " + narrow(next_text) +
                     ", which is not https");
        }
        url = std::move(next);
        continue;
      }
    }
    if (!success(status)) return err("HTTP status " + std::to_string(status));

    DownloadEvent start;
    start.kind = DownloadEvent::Kind::kStarted;
    const std::wstring length = header_text(request.h, WINHTTP_QUERY_CONTENT_LENGTH);
    if (!length.empty()) {
      // Example: a Content-Length of 600000000 against a 512 MiB cap (536870912) fails before any
      // body is read.
      const std::uint64_t total = std::wcstoull(length.c_str(), nullptr, 10);
      if (options.max_size != 0 && total > options.max_size) {
        return err("answer larger than " + std::to_string(options.max_size) + " bytes");
      }
      start.content_length = total;
    }
    emit(options, start);

    std::string body;
    std::vector<char> buf(1 << 16);
    for (;;) {
      // Checked on each chunk, since a server sending small chunks inside the stall limit would
      // otherwise never time out.
      if (deadline.passed()) return err(deadline.timed_out());
      set_wait(request.h, deadline);
      DWORD got = 0;
      if (!::WinHttpReadData(request.h, buf.data(), static_cast<DWORD>(buf.size()), &got)) {
        const DWORD e = ::GetLastError();
        if (e == ERROR_WINHTTP_TIMEOUT && deadline.passed()) return err(deadline.timed_out());
        return err(error_text(e));
      }
      // A read of zero bytes marks the end of the body.
      if (got == 0) break;
      // Checked before appending, so the body never exceeds max_size even when Content-Length is
      // absent or understated; a max_size of 0 means no cap.
      if (options.max_size != 0 && body.size() + got > options.max_size) {
        return err("answer larger than " + std::to_string(options.max_size) + " bytes");
      }
      body.append(buf.data(), got);
      DownloadEvent ev;
      ev.kind = DownloadEvent::Kind::kProgress;
      ev.chunk_length = got;
      emit(options, ev);
    }
    // A body cut short of its announced length is a failed transfer, as curl reports it.
    if (start.content_length && body.size() != *start.content_length) {
      return err("transfer closed with " + std::to_string(*start.content_length - body.size()) +
                 " bytes remaining to read");
    }
    // kFinished is sent only after the length check, so a listener sees it only for a complete
    // body.
    DownloadEvent done;
    done.kind = DownloadEvent::Kind::kFinished;
    emit(options, done);
    return body;
  }
}

}  // namespace talvex::update::detail
