/*
 * Fetches one URL into memory with libcurl and returns either the body or an error message.
 * http_get sets up one easy handle, points both callbacks at a Transfer on its own stack, and runs
 * the request synchronously. on_header reads the status at the end of each response's header block
 * and can reject a declared length that is too large. on_body keeps only the bodies of success
 * answers. The listener sees started, then zero or more progress events, and gets finished only
 * when the whole request succeeds.
 */
#include "update/http.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace talvex::update::detail {

namespace {

// These deleters let unique_ptr free the handle and the header list on every return path of
// http_get.
struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// This is the state both callbacks share for one request. started keeps kStarted to a single
// emission across redirects, and too_large tells http_get that a callback's zero return was a size
// abort.
struct Transfer {
  CURL* curl = nullptr;
  const GetOptions* options = nullptr;
  std::string body;
  bool started = false;
  bool too_large = false;
  long status = 0;
};

bool success(long status) { return status >= 200 && status <= 299; }

void emit(const Transfer& t, const DownloadEvent& ev) {
  // A null listener pointer and an empty function both skip the call.
  if (t.options->listener != nullptr && *t.options->listener) (*t.options->listener)(ev);
}

// Called once per header line; an empty line ends one response's headers (a redirect's too).
std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t len = size * n;
  const std::string_view line(data, len);
  if (line != "\r\n" && line != "\n") return len;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
  // A redirect such as 301 fails success, so nothing starts and the next response's headers are
  // awaited.
  if (!success(t.status) || t.started) return len;
  curl_off_t total = -1;
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
  // A max_size of 0 means no limit. An unknown length (-1) skips this check and is caught in
  // on_body instead. For example, with max_size 1000, a Content-Length of 2000 aborts here.
  if (total >= 0 && t.options->max_size != 0 &&
      static_cast<std::uint64_t>(total) > t.options->max_size) {
    t.too_large = true;
    return 0;  // aborts the transfer before any of the body is read
  }
  t.started = true;
  DownloadEvent ev;
  ev.kind = DownloadEvent::Kind::kStarted;
  if (total >= 0) ev.content_length = static_cast<std::uint64_t>(total);
  emit(t, ev);
  return len;
}

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t len = size * n;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
  // The body of an error answer is neither kept nor reported.
  if (!success(t.status)) return len;
  // For example, with max_size 1000 and 900 bytes kept, a 200-byte chunk gives 1100 > 1000, so the
  // transfer aborts without appending it.
  if (t.options->max_size != 0 && t.body.size() + len > t.options->max_size) {
    t.too_large = true;
    return 0;
  }
  if (!t.started) {
    // Headers always end before the body; this keeps the event order if that ever fails.
    t.started = true;
    DownloadEvent start;
    start.kind = DownloadEvent::Kind::kStarted;
    emit(t, start);
  }
  t.body.append(data, len);
  DownloadEvent ev;
  ev.kind = DownloadEvent::Kind::kProgress;
  ev.chunk_length = len;
  emit(t, ev);
  return len;
}

}  // namespace

Result<std::string> http_get(const std::string& url, const GetOptions& options) {
  static std::once_flag init;
  // call_once runs curl_global_init once per process, even when several first calls race.
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return err("HTTP client could not start");
  std::unique_ptr<curl_slist, SlistFree> headers;
  if (options.accept != nullptr) {
    headers.reset(curl_slist_append(nullptr, (std::string("Accept: ") + options.accept).c_str()));
  }
  Transfer t;
  t.curl = curl.get();
  t.options = &options;
  // libcurl writes a readable failure message here, so it must stay alive through
  // curl_easy_perform.
  char error_buf[CURL_ERROR_SIZE] = {0};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect never leaves https: a feed or download reached over https stays on it.
  const bool secure = url.rfind("https://", 0) == 0;
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
#ifdef TALVEX_TEST_CA_HOOK
  // Test builds only: the tests' throw-away certificate authority for their https feed.
  if (const char* ca = std::getenv("TALVEX_TEST_CA_FILE"); ca != nullptr && ca[0] != '\0') {
    curl_easy_setopt(c, CURLOPT_CAINFO, ca);
  }
#endif
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  // More than five redirects end the transfer with an error.
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // safe off the main thread
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buf);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "talvex-updater");
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(options.connect_timeout.count()));
  if (options.total_timeout.count() > 0) {
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout.count()));
  }
  if (options.stall_timeout.count() > 0) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // CURLOPT_LOW_SPEED_TIME takes seconds, so a stall means under 1 byte per second for
    // stall_timeout.count() seconds.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count()));
  }
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  const CURLcode rc = curl_easy_perform(c);
  // This is checked before rc because the callbacks' zero return also makes curl_easy_perform
  // fail, and this message says why.
  if (t.too_large) {
    return err("answer larger than " + std::to_string(options.max_size) + " bytes");
  }
  if (rc != CURLE_OK) {
    return err(error_buf[0] != '\0' ? std::string(error_buf) : curl_easy_strerror(rc));
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.status);
  // An error status is not a transport fault, so perform returned CURLE_OK and the status alone
  // decides here.
  if (!success(t.status)) return err("HTTP status " + std::to_string(t.status));
  DownloadEvent done;
  done.kind = DownloadEvent::Kind::kFinished;
  emit(t, done);
  return std::move(t.body);
}

}  // namespace talvex::update::detail
