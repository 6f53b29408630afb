// The WebView2 shell's decisions that need no webview: which intercepted request is what, the
// headers its answer carries, where the page may navigate, where the webview keeps its data and
// where the window goes. Tested on every platform (tests/webview2_shell_test.cpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvex::shell::webview2 {

// --- requests -----------------------------------------------------------------------------

struct Route {
  enum class Kind {
    kAsset,    // a built-in UI file: `target` is its path without the leading "/"
    kScheme,   // a custom scheme the host answers: `target` is the scheme's name
    kRefused,  // anything else: answered 404, nothing served
  };
  Kind kind = Kind::kRefused;
  std::string target;
};

// Sorts one request the shell's filters caught. Built-in files come only from the app origin
// (app://localhost, no port, no user); its root is `entry_page`. Scheme names compare without
// regard to case, as URL schemes do.
Route route_request(std::string_view uri, const std::vector<std::string>& schemes,
                    std::string_view entry_page);

using Headers = std::vector<std::pair<std::string, std::string>>;

// The headers of a built-in file, the same as the Linux shell sends.
Headers asset_headers(std::string_view mime, std::string_view content_security_policy);

// Headers as the one text the webview takes: "Name: value" lines joined by CR LF. A header
// whose name or value holds a CR, LF or NUL is left out, so no text can add a header of its own.
std::string header_block(const Headers& headers);

// --- navigation ---------------------------------------------------------------------------

enum class Navigation {
  kAllow,          // the app origin (and about:blank)
  kRefuse,         // anything else
  kOpenInBrowser,  // refused here, opened in the system browser instead
};

// Whether a URI is on the app origin (app://localhost, no port or user part).
bool on_app_origin(std::string_view uri);

// The main frame never leaves the app origin. A link the user followed to an http(s) address
// goes to the system browser; every other navigation away is simply refused.
Navigation decide_navigation(std::string_view uri, bool user_initiated);

// Only http and https addresses are ever handed to the system browser.
bool opens_in_browser(std::string_view uri);

// --- the webview's data -------------------------------------------------------------------

// The webview's user-data folder: <local application data>\<identifier>\WebView2. Not beside
// the program, which may be read-only. Nothing when either part is unusable (an empty or
// relative base, an identifier that is empty, "." or "..", or holds a character Windows
// refuses in a name), so the webview never writes somewhere else by accident.
std::optional<std::filesystem::path> user_data_folder(const std::filesystem::path& local_app_data,
                                                      std::string_view identifier);

// --- the window ---------------------------------------------------------------------------

struct Rect {
  long left = 0, top = 0, right = 0, bottom = 0;
};

// `dips` device-independent pixels (96 per inch) at `dpi`, rounded to nearest.
int scale_to_dpi(int dips, unsigned dpi);

// A window of `width` x `height` pixels, no larger than the work area, centred in it.
Rect centred_window(const Rect& work_area, long width, long height);

}  // namespace talvex::shell::webview2
