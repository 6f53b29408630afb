// Win32 + Microsoft WebView2 shell. Everything here runs on the thread that called run(), the
// window's (single-threaded COM) thread; other threads reach it only through post_task().
// The decisions that need no webview live in rules.* and channel.* and are tested everywhere.
//
// windows.h first: the other system headers rely on its types.
#include <windows.h>
//
#include <knownfolders.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "WebView2.h"
#include "shell/shell.h"
#include "shell/webview2/channel.h"
#include "shell/webview2/com.h"
#include "shell/webview2/private_folder.h"
#include "shell/webview2/rules.h"

namespace talvex::shell {

namespace {

using webview2::Com;
using webview2::ComObject;
using webview2::listen;
using webview2::make_handler;
using webview2::Offers;
using webview2::retain;

// The first runtime that has custom-scheme registration; an older one cannot serve the page's
// origin, so it counts as missing.
constexpr const wchar_t* kMinimumRuntime = L"110.0.1587.40";
// Opened only when the user answers Yes in runtime_missing.
constexpr const wchar_t* kRuntimeDownloadPage =
    L"https://developer.microsoft.com/microsoft-edge/webview2/";
// Below this (device-independent pixels) the page's side bar and cards overlap.
constexpr int kMinWidth = 800;
// These are client-area sizes. WM_GETMINMAXINFO turns them into outer pixels at the window's
// current DPI.
constexpr int kMinHeight = 600;
// A restart's new process may meet the old one's browser process still shutting down.
constexpr int kCreateAttempts = 5;
// retry_or_fail waits this long between attempts, so four waits of 500 ms come before the fifth
// failure ends the program.
constexpr UINT kCreateRetryMs = 500;

// Its own message in the WM_APP range. One such message drains the whole queue, so a later one may
// find it empty.
constexpr UINT kRunTasks = WM_APP + 1;
// Only WM_TIMER with this id restarts environment creation.
constexpr UINT_PTR kRetryTimer = 1;
constexpr const wchar_t* kWindowClass = L"TalvexMainWindow";

// --- text ---------------------------------------------------------------------------------

// Invalid UTF-8 becomes U+FFFD: the webview never receives a cut or raw text.
std::wstring wide(std::string_view text) {
  // MultiByteToWideChar fails on a length of 0, hence the early return. The first call sizes the
  // result and the second fills it.
  if (text.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string narrow(const wchar_t* text) {
  if (text == nullptr || *text == L'\0') return {};
  // Length -1 makes the count include the terminator, which the resize below removes.
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n) - 1);  // the terminating NUL
  return out;
}

// Takes a string the webview allocated for us and frees it.
std::string take(LPWSTR text) {
  // The text is copied before the free, so the result never refers to the released block.
  std::string out = narrow(text);
  ::CoTaskMemFree(text);
  return out;
}

LPWSTR co_copy(const std::wstring& text) {
  // The terminator is copied too. The caller owns the block and frees it with CoTaskMemFree; a
  // failed allocation gives null.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* out = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
  if (out != nullptr) std::memcpy(out, text.c_str(), bytes);
  return out;
}

// A property's text as the caller takes it: a copy it frees with CoTaskMemFree.
HRESULT give(const std::wstring& text, LPWSTR* out) {
  *out = co_copy(text);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT keep(LPCWSTR text, std::wstring& field) {
  // A null from the runtime is kept as "", so the getters later hand out an empty string rather
  // than nothing.
  field = text != nullptr ? text : L"";
  return S_OK;
}

std::string hresult_text(HRESULT hr) {
  char buf[16];
  // Eight upper-case hex digits after "0x": eleven bytes with the NUL, within the 16-byte buffer.
  std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr));
  return buf;
}

// --- environment options ------------------------------------------------------------------

class SchemeRegistration final
    : public ComObject<Offers<ICoreWebView2CustomSchemeRegistration,
                              IID_ICoreWebView2CustomSchemeRegistration>> {
 public:
  // Each registration is a COM object the runtime reads through its getters. Both flags start
  // TRUE, so a registered scheme counts as secure and its URIs carry an authority such as
  // "localhost".
  SchemeRegistration(std::wstring name, std::vector<std::wstring> allowed_origins)
      : name_(std::move(name)), origins_(std::move(allowed_origins)) {}

  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* value) override { return give(name_, value); }
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override {
    *value = secure_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL value) override {
    secure_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    *count = 0;
    *origins = nullptr;
    if (origins_.empty()) return S_OK;
    // The runtime receives a fresh array of fresh string copies and owns both.
    auto* list = static_cast<LPWSTR*>(::CoTaskMemAlloc(origins_.size() * sizeof(LPWSTR)));
    if (list == nullptr) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < origins_.size(); ++i) list[i] = co_copy(origins_[i]);
    *count = static_cast<UINT32>(origins_.size());
    *origins = list;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32 count, LPCWSTR* origins) override {
    // The strings are copied into wstrings, so the caller may free its array afterwards.
    origins_.assign(origins, origins + count);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override {
    *value = authority_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL value) override {
    authority_ = value;
    return S_OK;
  }

 private:
  std::wstring name_;
  std::vector<std::wstring> origins_;
  BOOL secure_ = TRUE;
  BOOL authority_ = TRUE;
};

// Offers the base options interface and version 4, which carries the scheme registrations;
// ComObject's QueryInterface answers both IIDs.
class EnvironmentOptions final
    : public ComObject<
          Offers<ICoreWebView2EnvironmentOptions, IID_ICoreWebView2EnvironmentOptions>,
          Offers<ICoreWebView2EnvironmentOptions4, IID_ICoreWebView2EnvironmentOptions4>> {
 public:
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return give(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    return keep(value, arguments_);
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return give(language_, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return keep(value, language_); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return give(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    return keep(value, target_version_);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    *allow = FALSE;  // the page signs in nowhere with the Windows account
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override {
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
    *count = 0;
    *registrations = nullptr;
    if (schemes_.empty()) return S_OK;
    auto* list = static_cast<ICoreWebView2CustomSchemeRegistration**>(
        ::CoTaskMemAlloc(schemes_.size() * sizeof(ICoreWebView2CustomSchemeRegistration*)));
    if (list == nullptr) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < schemes_.size(); ++i) {
      // The array is handed out, so each entry carries a reference of the caller's own, in
      // addition to the one schemes_ keeps.
      list[i] = schemes_[i].get();
      list[i]->AddRef();
    }
    *count = static_cast<UINT32>(schemes_.size());
    *registrations = list;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(
      UINT32 count, ICoreWebView2CustomSchemeRegistration** registrations) override {
    // Cleared first so that a second call replaces the list rather than adding to it. retain takes
    // a reference of its own to each entry.
    schemes_.clear();
    for (UINT32 i = 0; i < count; ++i) schemes_.push_back(retain(registrations[i]));
    return S_OK;
  }

 private:
  std::wstring arguments_;
  std::wstring language_;
  // Given to the runtime as the version this code targets, the same floor run() checks before
  // anything starts.
  std::wstring target_version_ = kMinimumRuntime;
  std::vector<Com<ICoreWebView2CustomSchemeRegistration>> schemes_;
};

// --- the window's state (window thread only, except where marked) --------------------------

struct PendingRequest {
  // Held until finish_request or WM_DESTROY completes the deferral; until then the runtime waits
  // for this request's answer.
  Com<ICoreWebView2WebResourceRequestedEventArgs> args;
  Com<ICoreWebView2Deferral> deferral;
};

struct App {
  const Config* config = nullptr;
  HWND window = nullptr;
  std::wstring user_data;
  std::vector<std::string> scheme_names;
  // Counts failed creation attempts of the environment and the controller together.
  int attempts = 0;
  Com<ICoreWebView2Environment> environment;
  Com<ICoreWebView2Controller> controller;
  Com<ICoreWebView2> view;
  // Keyed by next_request, which only grows from 1, so an id is never reused within one run.
  std::map<std::uint64_t, PendingRequest> pending;  // scheme requests answered later
  std::uint64_t next_request = 1;
  // Counts the page's loads: an answer meant for an earlier load (its ids start at 1 again) is
  // dropped rather than settle another call.
  std::uint64_t page = 0;
};

// Null before the window exists and after the loop ends; every callback that may arrive then tests
// it and returns.
App* g_app = nullptr;  // window thread only
int g_exit_code = 0;   // window thread only

// Work handed to the window thread from any thread. Tasks carry plain data only, so whatever
// is left when the window is gone can be dropped on any thread.
std::mutex g_tasks_mutex;
std::deque<std::function<void()>> g_tasks;  // guarded by g_tasks_mutex
// Null until run() sets it and again from WM_DESTROY on; tasks posted meanwhile only wait in the
// queue.
HWND g_task_window = nullptr;               // guarded by g_tasks_mutex

void post_task(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(g_tasks_mutex);
  g_tasks.push_back(std::move(task));
  // The post happens under the lock, so WM_DESTROY cannot clear the handle between the test and
  // the post.
  if (g_task_window != nullptr) ::PostMessageW(g_task_window, kRunTasks, 0, 0);
}

// Each task runs outside the lock, so it may post further tasks, and those run in this same pass.
// Order is first in, first out.
void run_tasks() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(g_tasks_mutex);
      if (g_tasks.empty()) return;
      task = std::move(g_tasks.front());
      g_tasks.pop_front();
    }
    task();
  }
}

void set_task_window(HWND window) {
  std::lock_guard<std::mutex> lock(g_tasks_mutex);
  g_task_window = window;
  // Tasks queued before the window existed, or while it had none, get their message now.
  if (window != nullptr && !g_tasks.empty()) ::PostMessageW(window, kRunTasks, 0, 0);
}

void post_to_page(const std::string& text) {
  // Dropped before the controller exists and after WM_DESTROY has released the view.
  if (g_app != nullptr && g_app->view) g_app->view->PostWebMessageAsString(wide(text).c_str());
}

void open_in_browser(const std::string& uri) {
  // The second test means only http and https ever reach ShellExecuteW. By that function's
  // convention, values of 32 or less are errors.
  if (!webview2::opens_in_browser(uri)) return;
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", wide(uri).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) std::fprintf(stderr, "cannot open %s in the browser\n", uri.c_str());
}

// A failure the user must see: the program has no console.
void fatal(const std::string& message) {
  // Written to stderr as well as shown, with the box parented to the window when one exists.
  std::fprintf(stderr, "error while running the application: %s\n", message.c_str());
  std::fflush(stderr);
  const std::wstring text = L"窗口无法启动。\nThe window could not be started.\n\n" + wide(message);
  ::MessageBoxW(g_app != nullptr ? g_app->window : nullptr, text.c_str(),
                g_app != nullptr ? wide(g_app->config->title).c_str() : L"", MB_OK | MB_ICONERROR);
}

void runtime_missing(const std::string& title) {
  // Either answer leaves the caller to end the program. Yes also opens the download page.
  const int choice = ::MessageBoxW(
      nullptr,
      L"本程序需要 Microsoft Edge WebView2 运行时来显示窗口，但本机未安装该运行时或其版本过旧。\n"
      L"是否现在打开下载页面？安装完成后请重新启动本程序。\n\n"
      L"This program needs the Microsoft Edge WebView2 Runtime to show its window, and this "
      L"computer does not have it, or has a version that is too old.\n"
      L"Open the download page now? Start the program again once it is installed.",
      wide(title).c_str(), MB_YESNO | MB_ICONERROR);
  if (choice == IDYES) {
    ::ShellExecuteW(nullptr, L"open", kRuntimeDownloadPage, nullptr, nullptr, SW_SHOWNORMAL);
  }
}

// Only file-not-found counts as a missing runtime; any other failure is retried.
bool runtime_is_missing(HRESULT hr) { return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND); }

// Closes the window; run() then answers `code`.
void finish(int code) {
  g_exit_code = code;
  // DestroyWindow leads to WM_DESTROY, which posts WM_QUIT. The loop in run() then ends and
  // returns g_exit_code. Without a window the code is only recorded.
  if (g_app != nullptr && g_app->window != nullptr) ::DestroyWindow(g_app->window);
}

// From inside a webview callback: the message box and the closing wait for the window's own
// loop, since a callback must not run a nested one.
void fail_later(std::string message) {
  // The message box runs inside a task on the window's own loop, never inside the callback that
  // failed.
  post_task([message = std::move(message)] {
    fatal(message);
    finish(1);
  });
}

// --- requests -----------------------------------------------------------------------------

Com<ICoreWebView2WebResourceResponse> make_response(int status, const char* reason,
                                                    std::string_view body,
                                                    const webview2::Headers& headers) {
  Com<IStream> stream;
  // An empty body leaves the stream null: the response has no content at all.
  if (!body.empty()) {
    stream = Com<IStream>(::SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                              static_cast<UINT>(body.size())));
  }
  Com<ICoreWebView2WebResourceResponse> response;
  // A failed call leaves `response` empty; every caller tests it before use.
  g_app->environment->CreateWebResourceResponse(stream.get(), status, wide(reason).c_str(),
                                                wide(webview2::header_block(headers)).c_str(),
                                                response.put());
  return response;
}

void finish_request(std::uint64_t id, SchemeResponse answer) {
  if (g_app == nullptr) return;
  auto it = g_app->pending.find(id);
  // Also missing when WM_DESTROY already completed every pending request.
  if (it == g_app->pending.end()) return;  // answered already
  // Taken out of the map before the response is built, so a second answer for the same id finds
  // nothing.
  PendingRequest request = std::move(it->second);
  g_app->pending.erase(it);
  webview2::Headers headers(answer.headers.begin(), answer.headers.end());
  const char* reason = answer.reason.empty() ? "" : answer.reason.c_str();
  if (auto response = make_response(answer.status, reason, answer.body, headers)) {
    request.args->put_Response(response.get());
  }
  // Completed even when no response could be made, so the runtime is never left waiting on this
  // request.
  request.deferral->Complete();
}

// Reached only for URIs matching the filters added in on_controller_created. A request whose URI
// cannot be read gets no response from here.
HRESULT on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args) {
  Com<ICoreWebView2WebResourceRequest> request;
  LPWSTR raw_uri = nullptr;
  if (FAILED(args->get_Request(request.put())) || FAILED(request->get_Uri(&raw_uri))) {
    return S_OK;
  }
  const std::string uri = take(raw_uri);
  const Config& config = *g_app->config;
  const webview2::Route route =
      webview2::route_request(uri, g_app->scheme_names, config.entry_page);
  if (route.kind == webview2::Route::Kind::kScheme) {
    const auto handler = config.schemes.find(route.target);
    Com<ICoreWebView2Deferral> deferral;
    // A scheme with no handler, or one that gives no deferral, is left without an answer from
    // here.
    if (handler == config.schemes.end() || FAILED(args->GetDeferral(deferral.put()))) {
      return S_OK;
    }
    // The request is stored before the handler runs, so an answer that arrives at once still finds
    // it.
    const std::uint64_t id = g_app->next_request++;
    g_app->pending.emplace(id, PendingRequest{retain(args), deferral});
    // The handler answers from its worker thread; the response is made on this one.
    handler->second(uri, [id](SchemeResponse answer) {
      post_task(
          [id, answer = std::move(answer)]() mutable { finish_request(id, std::move(answer)); });
    });
    return S_OK;
  }
  std::optional<Asset> asset;
  // A refused route and a path find_asset does not know both end in the 404 below.
  if (route.kind == webview2::Route::Kind::kAsset) asset = config.find_asset(route.target);
  Com<ICoreWebView2WebResourceResponse> response =
      asset
          ? make_response(200, "OK",
                          std::string_view(reinterpret_cast<const char*>(asset->data), asset->size),
                          webview2::asset_headers(asset->mime, config.content_security_policy))
          : make_response(404, "Not Found", {}, {});
  if (response) args->put_Response(response.get());
  return S_OK;
}

// --- messages from the page ---------------------------------------------------------------

HRESULT on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR raw = nullptr;
  if (FAILED(args->get_Source(&raw))) return S_OK;
  // Messages from any source other than the app origin are ignored before their text is read.
  if (!webview2::on_app_origin(take(raw))) return S_OK;
  raw = nullptr;
  if (FAILED(args->TryGetWebMessageAsString(&raw))) return S_OK;  // not a string: no id to answer
  const std::string message = take(raw);
  const std::optional<webview2::Envelope> envelope = webview2::parse_envelope(message);
  // A malformed envelope is only logged; nothing is sent back, as there is no id to answer.
  if (!envelope) {
    std::fprintf(stderr, "a page message without a call id was dropped\n");
    return S_OK;
  }
  const std::uint64_t id = envelope->id;
  const std::uint64_t page = g_app->page;
  // Shared by every copy of `reply`. The atomic exchange lets only the first answer through, even
  // when copies answer on different threads.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  Reply reply = [id, page, answered](MessageAnswer answer) {
    if (answered->exchange(true)) return;
    // Always through the task queue, also when answered at once here: one path for both.
    post_task([page, text = webview2::reply_text(id, answer)] {
      // The page number is captured when the call arrives. If the call comes in on load 3 and the
      // page then reloads to load 4, the answer is dropped here.
      if (g_app != nullptr && g_app->page == page) post_to_page(text);
    });
  };
  g_app->config->on_message(std::string(envelope->request), reply);
  return S_OK;
}

// --- the webview --------------------------------------------------------------------------

void configure_settings(ICoreWebView2* view) {
  Com<ICoreWebView2Settings> settings;
  // Without settings the view keeps the runtime's defaults.
  if (FAILED(view->get_Settings(settings.put()))) return;
#ifdef TALVEX_DEVTOOLS
  constexpr BOOL kDeveloper = TRUE;
#else
  constexpr BOOL kDeveloper = FALSE;
#endif
  // DevTools, context menus and accelerator keys follow the TALVEX_DEVTOOLS build; everything else
  // here is fixed.
  settings->put_AreDevToolsEnabled(kDeveloper);
  settings->put_AreDefaultContextMenusEnabled(kDeveloper);
  settings->put_AreHostObjectsAllowed(FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_IsZoomControlEnabled(FALSE);
  settings->put_IsWebMessageEnabled(TRUE);
  settings->put_AreDefaultScriptDialogsEnabled(TRUE);  // the page's message boxes
  // The Settings3, 4 and 6 interfaces exist only on newer runtimes; when one is missing its
  // settings are skipped.
  if (auto s3 = settings.as<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3)) {
    s3->put_AreBrowserAcceleratorKeysEnabled(kDeveloper);  // reload, find, print, F12 ...
  }
  if (auto s4 = settings.as<ICoreWebView2Settings4>(IID_ICoreWebView2Settings4)) {
    // Passwords and phrases typed into a wallet are never offered for saving or filling.
    s4->put_IsPasswordAutosaveEnabled(FALSE);
    s4->put_IsGeneralAutofillEnabled(FALSE);
  }
  if (auto s6 = settings.as<ICoreWebView2Settings6>(IID_ICoreWebView2Settings6)) {
    s6->put_IsSwipeNavigationEnabled(FALSE);
  }
}

HRESULT on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args, bool main_frame) {
  LPWSTR raw = nullptr;
  BOOL user = FALSE;
  // A URI that cannot be read is cancelled rather than allowed.
  if (FAILED(args->get_Uri(&raw))) {
    args->put_Cancel(TRUE);
    return S_OK;
  }
  const std::string uri = take(raw);
  args->get_IsUserInitiated(&user);
  const webview2::Navigation decision = webview2::decide_navigation(uri, user != FALSE);
  if (decision == webview2::Navigation::kAllow) return S_OK;
  args->put_Cancel(TRUE);
  // Only the main frame hands a link to the browser; a frame's navigation away is simply
  // cancelled.
  if (main_frame && decision == webview2::Navigation::kOpenInBrowser) open_in_browser(uri);
  return S_OK;
}

void resize_view() {
  if (!g_app->controller) return;
  // The webview fills the whole client area, in the physical pixels of a per-monitor-aware window.
  RECT bounds;
  ::GetClientRect(g_app->window, &bounds);
  g_app->controller->put_Bounds(bounds);
}

void create_environment();

void retry_or_fail(const std::string& what, HRESULT hr) {
  if (runtime_is_missing(hr)) {
    post_task([] {
      runtime_missing(g_app->config->title);
      finish(1);
    });
    return;
  }
  // attempts goes 1 to 4 on the first four failures, each setting the timer. The fifth failure
  // reaches 5 and ends with fail_later.
  if (++g_app->attempts < kCreateAttempts) {
    ::SetTimer(g_app->window, kRetryTimer, kCreateRetryMs, nullptr);
    return;
  }
  fail_later(what + ": " + hresult_text(hr));
}

HRESULT on_controller_created(HRESULT hr, ICoreWebView2Controller* controller) {
  // The window may have ended before creation completed.
  if (g_app == nullptr) return S_OK;
  if (FAILED(hr) || controller == nullptr) {
    retry_or_fail("the webview could not be created", FAILED(hr) ? hr : E_FAIL);
    return S_OK;
  }
  g_app->controller = retain(controller);
  if (FAILED(controller->get_CoreWebView2(g_app->view.put()))) {
    retry_or_fail("the webview could not be created", E_FAIL);
    return S_OK;
  }
  ICoreWebView2* view = g_app->view.get();
  configure_settings(view);
  if (auto c2 = g_app->controller.as<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2)) {
    // COREWEBVIEW2_COLOR is alpha first, so 255 makes the background opaque.
    c2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, 0x0b, 0x0c, 0x10});  // no white flash
  }

  // The view itself holds each registration, so the handler objects live as long as the view.
  listen<IID_ICoreWebView2NavigationStartingEventHandler>(
      view, &ICoreWebView2::add_NavigationStarting,
      [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        return on_navigation_starting(args, true);
      });
  listen<IID_ICoreWebView2NavigationStartingEventHandler>(
      view, &ICoreWebView2::add_FrameNavigationStarting,
      [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        return on_navigation_starting(args, false);
      });
  // A new document: answers to the last one's calls must not reach it.
  listen<IID_ICoreWebView2ContentLoadingEventHandler>(
      view, &ICoreWebView2::add_ContentLoading,
      [](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
        // Also runs after the Reload below, so answers meant for the crashed load are dropped.
        ++g_app->page;
        return S_OK;
      });
  // The page gets no second view: a window it asks for opens in the system browser (http and
  // https only), like the update's download page.
  listen<IID_ICoreWebView2NewWindowRequestedEventHandler>(
      view, &ICoreWebView2::add_NewWindowRequested,
      [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
        // Marked handled, the request opens no new webview window.
        args->put_Handled(TRUE);
        LPWSTR raw = nullptr;
        if (SUCCEEDED(args->get_Uri(&raw))) open_in_browser(take(raw));
        return S_OK;
      });
  // Camera, microphone, location, notifications, clipboard reading ...: the page needs none.
  listen<IID_ICoreWebView2PermissionRequestedEventHandler>(
      view, &ICoreWebView2::add_PermissionRequested,
      [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
        args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
        return S_OK;
      });
  if (auto v4 = g_app->view.as<ICoreWebView2_4>(IID_ICoreWebView2_4)) {
    listen<IID_ICoreWebView2DownloadStartingEventHandler>(
        v4.get(), &ICoreWebView2_4::add_DownloadStarting,
        [](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
          args->put_Cancel(TRUE);
          return S_OK;
        });
  }
  listen<IID_ICoreWebView2ProcessFailedEventHandler>(
      view, &ICoreWebView2::add_ProcessFailed,
      [](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind;
        if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
        if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
          fail_later("the webview's browser process ended");
        } else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
                   kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
          g_app->view->Reload();  // a new load: the UI starts over, as after a restart
        }
        return S_OK;
      });
  listen<IID_ICoreWebView2WebMessageReceivedEventHandler>(
      view, &ICoreWebView2::add_WebMessageReceived,
      [](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        return on_web_message(args);
      });
  listen<IID_ICoreWebView2WebResourceRequestedEventHandler>(
      view, &ICoreWebView2::add_WebResourceRequested,
      [](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        return on_resource_requested(args);
      });
  view->AddWebResourceRequestedFilter((std::wstring(wide(kAppOrigin)) + L"/*").c_str(),
                                      COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  for (const std::string& scheme : g_app->scheme_names) {
    view->AddWebResourceRequestedFilter((wide(scheme) + L"://*").c_str(),
                                        COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  }

  // Navigation comes last, after the handlers and filters are in place, so the entry page's own
  // request is already caught.
  resize_view();
  g_app->controller->put_IsVisible(TRUE);
  g_app->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  const std::wstring entry = wide(std::string(kAppOrigin) + "/" + g_app->config->entry_page);
  view->Navigate(entry.c_str());
  return S_OK;
}

HRESULT on_environment_created(HRESULT hr, ICoreWebView2Environment* environment) {
  if (g_app == nullptr) return S_OK;
  if (FAILED(hr) || environment == nullptr) {
    retry_or_fail("the webview environment could not be created", FAILED(hr) ? hr : E_FAIL);
    return S_OK;
  }
  // Kept here because make_response needs the environment for every later answer.
  g_app->environment = retain(environment);
  hr = environment->CreateCoreWebView2Controller(
      g_app->window, make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                  IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                         on_controller_created)
                         .get());
  // A failure here is retried like a failed environment; each timer tick starts again from
  // create_environment.
  if (FAILED(hr)) retry_or_fail("the webview could not be created", hr);
  return S_OK;
}

void create_environment() {
  // Built anew on each call, including every retry.
  Com<EnvironmentOptions> options(new EnvironmentOptions());
  // Both origins are first-class: app://localhost is a secure origin of its own, and the page
  // may fetch talvex-audio://localhost/... from it (the answers carry their CORS header).
  std::vector<Com<ICoreWebView2CustomSchemeRegistration>> registrations;
  // The app scheme and each host scheme list the app origin as allowed, so the page may fetch them
  // from there.
  registrations.emplace_back(new SchemeRegistration(L"app", {wide(kAppOrigin)}));
  for (const std::string& scheme : g_app->scheme_names) {
    registrations.emplace_back(new SchemeRegistration(wide(scheme), {wide(kAppOrigin)}));
  }
  std::vector<ICoreWebView2CustomSchemeRegistration*> list;
  for (auto& r : registrations) list.push_back(r.get());
  // The options retain each registration, so `registrations` may release its own references when
  // it goes out of scope.
  options->SetCustomSchemeRegistrations(static_cast<UINT32>(list.size()), list.data());

  // A null browser folder asks for the installed runtime.
  const HRESULT hr = ::CreateCoreWebView2EnvironmentWithOptions(
      nullptr, g_app->user_data.c_str(),
      static_cast<ICoreWebView2EnvironmentOptions*>(options.get()),
      make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                   IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          on_environment_created)
          .get());
  if (FAILED(hr)) retry_or_fail("the webview environment could not be created", hr);
}

// --- the window ---------------------------------------------------------------------------

template <typename F>
F system_function(const wchar_t* module, const char* name) {
  // GetModuleHandleW, not LoadLibraryW: user32 is already loaded in a program with a window. A
  // function Windows lacks comes back null, and callers fall back.
  HMODULE m = ::GetModuleHandleW(module);
  // Through a plain function pointer type: FARPROC and F differ, which GCC would warn about.
  return m == nullptr
             ? nullptr
             : reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(m, name)));
}

// Per-monitor DPI awareness (v2) where Windows has it (10, 1703 on); the program's manifest
// asks for the same, and then this call changes nothing.
void become_dpi_aware() {
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  if (auto set = system_function<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
    set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  }
}

unsigned window_dpi(HWND window) {
  using GetDpi = UINT(WINAPI*)(HWND);
  // Looked up once per process.
  static const auto get = system_function<GetDpi>(L"user32.dll", "GetDpiForWindow");
  const UINT dpi = get != nullptr ? get(window) : 0;
  // 96 when GetDpiForWindow is missing or answers 0.
  return dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// The outer size that gives a client area of `width` x `height` device-independent pixels.
SIZE outer_size(HWND window, int width, int height, unsigned dpi) {
  // At 144 dpi the default 1024 x 740 becomes a client area of 1536 x 1110, to which the frame is
  // then added.
  RECT r{0, 0, webview2::scale_to_dpi(width, dpi), webview2::scale_to_dpi(height, dpi)};
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
  using Adjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = system_function<Adjust>(L"user32.dll", "AdjustWindowRectExForDpi");
  // Older systems without the DPI-aware call size the frame with AdjustWindowRectEx instead.
  if (adjust != nullptr) {
    adjust(&r, style, FALSE, ex_style, dpi);
  } else {
    ::AdjustWindowRectEx(&r, style, FALSE, ex_style);
  }
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void place_window(HWND window, int width, int height) {
  const unsigned dpi = window_dpi(window);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const SIZE outer = outer_size(window, width, height, dpi);
  const webview2::Rect work{monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right,
                            monitor.rcWork.bottom};
  // An outer size larger than the work area is cut down to the work area itself.
  const webview2::Rect r = webview2::centred_window(work, outer.cx, outer.cy);
  ::SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The program's icon from its resources: the first icon group, whatever its name.
HICON program_icon(int size) {
  HMODULE self = ::GetModuleHandleW(nullptr);
  LPWSTR first = nullptr;
  ::EnumResourceNamesW(
      self, RT_GROUP_ICON,
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) -> BOOL {
        *reinterpret_cast<LPWSTR*>(found) = name;
        // Returning FALSE stops the enumeration after the first name. The name may also be an
        // integer id, which LoadImageW takes as well.
        return FALSE;
      },
      reinterpret_cast<LONG_PTR>(&first));
  if (first == nullptr) return nullptr;
  return static_cast<HICON>(::LoadImageW(self, first, IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kRunTasks:
      run_tasks();
      return 0;
    case WM_TIMER:
      if (wparam == kRetryTimer) {
        ::KillTimer(window, kRetryTimer);
        create_environment();
      }
      return 0;
    case WM_SIZE:
      if (g_app != nullptr && g_app->controller) {
        // Hidden while minimized, shown again by the next size change.
        g_app->controller->put_IsVisible(wparam != SIZE_MINIMIZED);
        resize_view();
      }
      return 0;
    case WM_MOVE:
    case WM_MOVING:
      if (g_app != nullptr && g_app->controller) {
        g_app->controller->NotifyParentWindowPositionChanged();
      }
      // The break lets DefWindowProcW handle the move too.
      break;
    case WM_SETFOCUS:
      if (g_app != nullptr && g_app->controller) {
        // Keeps keyboard focus in the page whenever the window gets it.
        g_app->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      }
      return 0;
    case WM_GETMINMAXINFO: {
      const unsigned dpi = window_dpi(window);
      const SIZE min = outer_size(window, kMinWidth, kMinHeight, dpi);
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      // Users can then never drag the client area below kMinWidth x kMinHeight DIPs at the current
      // DPI.
      info->ptMinTrackSize = POINT{min.cx, min.cy};
      return 0;
    }
    case WM_DPICHANGED: {
      // Windows suggests the rectangle that keeps the window's size in device-independent pixels.
      const auto* r = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      // Cleared first, so no task message is posted to a window being destroyed.
      set_task_window(nullptr);
      if (g_app != nullptr) {
        // Each request still waiting is completed without a response, so the runtime is not left
        // waiting. Any late answer then finds no entry in finish_request.
        for (auto& [id, request] : g_app->pending) request.deferral->Complete();
        g_app->pending.clear();
        if (g_app->controller) g_app->controller->Close();
        g_app->view.reset();
        g_app->controller.reset();
        g_app->environment.reset();
      }
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

// The webview's folder for this user: <local app data>\<identifier>\WebView2.
std::optional<std::wstring> prepare_user_data(const Config& config, std::string* error) {
  PWSTR raw = nullptr;
  // KF_FLAG_CREATE creates the base folder if it is missing. CoTaskMemFree also runs on failure
  // and takes a null pointer.
  const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &raw);
  std::filesystem::path base;
  if (SUCCEEDED(hr) && raw != nullptr) base = raw;
  ::CoTaskMemFree(raw);
  if (base.empty()) {
    *error = "cannot find the local application data folder: " + hresult_text(hr);
    return std::nullopt;
  }
  const std::optional<std::filesystem::path> folder =
      webview2::user_data_folder(base, config.identifier);
  if (!folder) {
    *error = "no usable webview data folder for the identifier \"" + config.identifier + "\"";
    return std::nullopt;
  }
  if (std::string e = webview2::create_private_folders(base, *folder); !e.empty()) {
    *error = "cannot create the webview data folder: " + e;
    return std::nullopt;
  }
  return folder->wstring();
}

}  // namespace

void emit_event(std::string name, std::string json) {
  // The text is built on the calling thread. Delivery happens on the window thread, in the order
  // of the calls.
  post_task([text = webview2::event_text(name, json)] { post_to_page(text); });
}

void quit(int code) {
  post_task([code] { finish(code); });
}

int run(const Config& config) {
  become_dpi_aware();
  // WebView2 needs a single-threaded apartment. Every return below undoes this with
  // CoUninitialize.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com)) {
    std::fprintf(stderr, "error while running the application: COM: %s\n",
                 hresult_text(com).c_str());
    return 1;
  }

  // Missing or too old: say so and offer the download, instead of a window that never fills.
  LPWSTR version = nullptr;
  const HRESULT found = ::GetAvailableCoreWebView2BrowserVersionString(nullptr, &version);
  // Stays -1 when no version could be read, so a failed lookup also counts as missing.
  int order = -1;  // of the runtime found against the floor
  if (SUCCEEDED(found) && version != nullptr) {
    ::CompareBrowserVersions(version, kMinimumRuntime, &order);
  }
  ::CoTaskMemFree(version);
  if (order < 0) {
    std::fprintf(stderr, "error while running the application: no WebView2 runtime %ls or newer\n",
                 kMinimumRuntime);
    runtime_missing(config.title);
    ::CoUninitialize();
    return 1;
  }

  App app;
  app.config = &config;
  // std::map yields the scheme names sorted.
  for (const auto& [scheme, handler] : config.schemes) app.scheme_names.push_back(scheme);
  std::string error;
  if (auto folder = prepare_user_data(config, &error)) {
    app.user_data = *folder;
  } else {
    fatal(error);
    ::CoUninitialize();
    return 1;
  }

  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // Black shows until the view's own dark background appears.
  wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kWindowClass;
  wc.hIcon = program_icon(::GetSystemMetrics(SM_CXICON));
  wc.hIconSm = program_icon(::GetSystemMetrics(SM_CXSMICON));
  ::RegisterClassExW(&wc);

  const std::wstring title = wide(config.title);
  app.window = ::CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                 instance, nullptr);
  if (app.window == nullptr) {
    fatal("cannot create the window: Windows error " + std::to_string(::GetLastError()));
    ::CoUninitialize();
    return 1;
  }
  // Set only after the window exists: messages sent during CreateWindowExW find g_app null and
  // pass over the webview.
  g_app = &app;
  place_window(app.window, config.width, config.height);
  ::ShowWindow(app.window, SW_SHOWNORMAL);
  ::UpdateWindow(app.window);
  // From here on, tasks from other threads wake this loop.
  set_task_window(app.window);
  create_environment();

  MSG msg;
  // GetMessageW answers 0 for WM_QUIT and -1 on error; either ends the loop.
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  // Set before the queue is cleared, so no callback reaches the `app` about to leave scope.
  g_app = nullptr;
  {
    // Answers that arrive after the window: nothing left to give them to.
    std::lock_guard<std::mutex> lock(g_tasks_mutex);
    g_tasks.clear();
  }
  ::CoUninitialize();
  return g_exit_code;
}

}  // namespace talvex::shell
