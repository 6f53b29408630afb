/*
 * Holds the WebView2 shell's plain-text decisions. These cover how an intercepted URI is routed,
 * which headers an answer carries, which navigations pass, where the user data lives and the
 * window's size in pixels. Scheme names, the app origin and "http"/"https" all compare without
 * regard to ASCII case.
 */
#include "shell/webview2/rules.h"

#include <algorithm>

#include "shell/shell.h"

namespace talvex::shell::webview2 {

namespace {

// Only ASCII letters fold, so bytes of other scripts compare exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

bool istarts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

// The scheme of a URI ("" when it has none): letters, digits, "+", "-", "." before the ":".
std::string_view scheme_of(std::string_view uri) {
  const std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = uri[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
      return {};
    }
  }
  return uri.substr(0, colon);
}

// The path of an app-origin URI, or nothing when the URI is not on the app origin: the
// authority must be exactly "localhost" (a port or user part makes it another origin).
std::optional<std::string_view> app_path(std::string_view uri) {
  const std::string_view origin = kAppOrigin;
  if (!istarts_with(uri, origin)) return std::nullopt;
  std::string_view rest = uri.substr(origin.size());
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') {
    return std::nullopt;
  }
  return rest.substr(0, rest.find_first_of("?#"));
}

}  // namespace

Route route_request(std::string_view uri, const std::vector<std::string>& schemes,
                    std::string_view entry_page) {
  if (std::optional<std::string_view> path = app_path(uri)) {
    while (!path->empty() && path->front() == '/') path->remove_prefix(1);
    return Route{Route::Kind::kAsset, std::string(path->empty() ? entry_page : *path)};
  }
  const std::string_view scheme = scheme_of(uri);
  for (const std::string& name : schemes) {
    if (!scheme.empty() && iequals(scheme, name)) return Route{Route::Kind::kScheme, name};
  }
  return Route{};
}

Headers asset_headers(std::string_view mime, std::string_view content_security_policy) {
  Headers headers = {{"Content-Type", std::string(mime)}};
  if (!content_security_policy.empty()) {
    headers.emplace_back("Content-Security-Policy", std::string(content_security_policy));
  }
  headers.emplace_back("X-Content-Type-Options", "nosniff");
  return headers;
}

std::string header_block(const Headers& headers) {
  // The length is given explicitly so that the NUL is part of the set; a plain literal would end
  // the view before it.
  static constexpr std::string_view kBreaks("\r\n\0", 3);
  std::string out;
  for (const auto& [name, value] : headers) {
    if (name.empty() || name.find_first_of(kBreaks) != std::string::npos ||
        value.find_first_of(kBreaks) != std::string::npos) {
      continue;
    }
    // Separators go only between kept headers. {A:1}, {B:"x\ny"}, {C:2} gives "A: 1\r\nC: 2".
    if (!out.empty()) out += "\r\n";
    out += name;
    out += ": ";
    out += value;
  }
  return out;
}

bool opens_in_browser(std::string_view uri) {
  const std::string_view scheme = scheme_of(uri);
  // The "://" check refuses forms such as "https:example.com" that have the scheme but no
  // authority.
  return (iequals(scheme, "http") || iequals(scheme, "https")) &&
         uri.substr(scheme.size()).starts_with("://");
}

bool on_app_origin(std::string_view uri) { return app_path(uri).has_value(); }

Navigation decide_navigation(std::string_view uri, bool user_initiated) {
  // about:blank must match exactly in case.
  if (on_app_origin(uri) || uri == "about:blank") return Navigation::kAllow;
  if (user_initiated && opens_in_browser(uri)) return Navigation::kOpenInBrowser;
  return Navigation::kRefuse;
}

std::optional<std::filesystem::path> user_data_folder(const std::filesystem::path& local_app_data,
                                                      std::string_view identifier) {
  if (local_app_data.empty() || !local_app_data.is_absolute()) return std::nullopt;
  if (identifier.empty() || identifier == "." || identifier == "..") return std::nullopt;
  for (char c : identifier) {
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
      return std::nullopt;
    }
  }
  // Windows drops trailing dots and spaces from a name: another folder than the one named.
  if (identifier.back() == '.' || identifier.back() == ' ') return std::nullopt;
  // The identifier is passed as UTF-8 (u8string), not in the narrow code page.
  return local_app_data /
         std::filesystem::path(std::u8string(identifier.begin(), identifier.end())) / "WebView2";
}

int scale_to_dpi(int dips, unsigned dpi) {
  const long long scaled = static_cast<long long>(dips) * dpi;
  // Rounds half away from zero. For 3 DIPs at 120 dpi: (360 + 48) / 96 = 4, where the exact value
  // is 3.75. For -3 the result is -4.
  return static_cast<int>((scaled + (scaled >= 0 ? 48 : -48)) / 96);
}

Rect centred_window(const Rect& work_area, long width, long height) {
  const long area_w = std::max(work_area.right - work_area.left, 0L);
  const long area_h = std::max(work_area.bottom - work_area.top, 0L);
  // A window larger than the work area is cut to it. A reversed area counts as 0 wide. With work
  // {0,0,1920,1040} and a 1100 x 800 window, the result's left is 410 and its top is 120.
  const long w = std::clamp(width, 0L, area_w);
  const long h = std::clamp(height, 0L, area_h);
  Rect r;
  r.left = work_area.left + (area_w - w) / 2;
  r.top = work_area.top + (area_h - h) / 2;
  r.right = r.left + w;
  r.bottom = r.top + h;
  return r;
}

}  // namespace talvex::shell::webview2
