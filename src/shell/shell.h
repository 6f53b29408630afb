// The window and its webview: one window loading the built-in UI, one message channel to the
// host, and custom URI schemes answered asynchronously.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/message.h"
#include "common/scheme.h"

namespace talvex::shell {

struct Asset {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  const char* mime = "application/octet-stream";
};

// Finishes one message from the page. May be called from any thread, once; the page's call
// settles on the main loop.
using talvex::MessageAnswer;
using talvex::Reply;

struct Config {
  std::string app_name;  // process name; also the name an automation session reports
  // Reverse-domain application id; names the folder of the webview's own data (WebView2).
  std::string identifier;
  std::string title;
  int width = 1024;
  int height = 740;
  std::string entry_page = "index.html";
  // The window icon as PNG images of several sizes; the desktop picks the one that fits.
  std::vector<std::string_view> icons;
  std::string content_security_policy;
  // Looks up a built-in UI file by its path without the leading "/".
  std::function<std::optional<Asset>(std::string_view path)> find_asset;
  // Receives the JSON text the page posted; answers it through `reply`, at once or later.
  std::function<void(const std::string& request_json, Reply reply)> on_message;
  std::map<std::string, SchemeHandler> schemes;
  bool automation = false;  // let a WebDriver session drive the window (test builds only)
};

// Name of the message channel. The page posts the JSON text of {cmd, args}; the answer reaches
// it as the JSON text of the value, or as an error string. WebKitGTK:
// window.webkit.messageHandlers.talvex.postMessage(text) answers a promise.
inline constexpr const char* kMessageChannel = "talvex";

// Origin the UI is served from.
inline constexpr const char* kAppOrigin = "app://localhost";

// Name of the page function that receives host events: the page registers
// window.__talvexHostEvent = (name, payload) => ... and is called with the event's name and
// its JSON value parsed. Nothing is called while no such function exists.
inline constexpr const char* kEventFunction = "__talvexHostEvent";

// Sends one event to the page. Callable from any thread; delivered in order on the main loop;
// dropped when the window is gone. `json` must be a JSON text.
void emit_event(std::string name, std::string json);

// Ends the event loop; run() then answers `code`. Callable from any thread.
void quit(int code);

// Creates the window and runs the event loop until it closes. Answers the process exit code;
// on failure to start the shell writes the reason to standard error.
int run(const Config& config);

}  // namespace talvex::shell
