// Test driver: one JSON request per line on standard input, one JSON answer per line out,
// through the very command table the window uses (the updater controls included, with the
// build's feed settings). Each request is answered before the next line is read.
//   {"cmd": NAME, "args": {...}}            -> {"ok": VALUE} | {"err": "TEXT"}
//   {"scheme": "talvex-audio", "uri": "..."} -> {"status": N, "headers": {...}, "body_base64": "..."}
// Host events (download progress) are lines {"event": NAME, "payload": VALUE} before the answer.
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "app/updater_channel.h"
#include "audio/audio.h"
#include "bridge/bridge.h"
#include "history/history.h"
#include "talvex_config.h"
#include "wallet/wallet.h"

namespace {

using talvex::bridge::Json;

std::string base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                 (static_cast<unsigned char>(in[i + 1]) << 8) | static_cast<unsigned char>(in[i + 2]);
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += t[(v >> 6) & 63];
    out += t[v & 63];
  }
  if (i < in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += i + 1 < in.size() ? t[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Runs a scheme handler and waits for its one answer (it may come from another thread).
talvex::SchemeResponse serve(const talvex::SchemeHandler& handler, const std::string& uri) {
  std::mutex m;
  std::condition_variable cv;
  std::optional<talvex::SchemeResponse> got;
  handler(uri, [&](talvex::SchemeResponse r) {
    std::lock_guard<std::mutex> lock(m);
    got = std::move(r);
    cv.notify_one();
  });
  std::unique_lock<std::mutex> lock(m);
  cv.wait(lock, [&] { return got.has_value(); });
  return std::move(*got);
}

std::mutex out_mutex;

void print_line(const std::string& line) {
  std::lock_guard<std::mutex> lock(out_mutex);
  std::cout << line << "\n" << std::flush;
}

// Runs one request through the table and waits for its one answer.
talvex::MessageAnswer call(const talvex::bridge::CommandTable& table, const std::string& line) {
  std::mutex m;
  std::condition_variable cv;
  std::optional<talvex::MessageAnswer> got;
  table.handle(line, [&](talvex::MessageAnswer a) {
    std::lock_guard<std::mutex> lock(m);
    got = std::move(a);
    cv.notify_one();
  });
  std::unique_lock<std::mutex> lock(m);
  cv.wait(lock, [&] { return got.has_value(); });
  return std::move(*got);
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  // The same first start-up step as the window, so the driver sees the host as the page does.
  if (auto init = talvex::history::initialize_at_startup(); !init) {
    std::cerr << init.error() << "\n";
    return 1;
  }
  talvex::update::Settings settings;
  settings.endpoints.assign(talvex::config::kUpdateEndpoints.begin(),
                            talvex::config::kUpdateEndpoints.end());
  settings.public_key = std::string(talvex::config::kUpdatePublicKey);
  settings.current_version = std::string(talvex::config::kVersion);
  std::optional<int> exit_code;
  talvex::app::UpdaterChannel updater(
      std::move(settings),
      {[](std::string name, std::string json) {
         print_line(talvex::bridge::to_text(
             Json{{"event", name}, {"payload", Json::parse(json, nullptr, false)}}));
       },
       [&exit_code](int code) { exit_code = code; }});
  talvex::wallet::ActiveWalletState state;
  const talvex::bridge::CommandTable table =
      talvex::bridge::host_commands(state, updater.controls());
  const talvex::SchemeHandler audio = talvex::audio::make_scheme_handler(state);

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json out = Json::object();
    // Scheme requests are the driver's own; everything else goes to the table untouched.
    auto parsed = talvex::json::parse(line, talvex::json::OnDuplicate::kRecord);
    const talvex::json::Value probe = parsed ? std::move(parsed.value().value) : nullptr;
    if (probe.is_object() && probe.contains("scheme")) {
      if (probe.value("scheme", "") != "talvex-audio" || !probe.contains("uri") ||
          !probe["uri"].is_string()) {
        out["err"] = "unknown scheme request";
      } else {
        talvex::SchemeResponse r = serve(audio, probe["uri"].get<std::string>());
        out["status"] = r.status;
        Json headers = Json::object();
        for (const auto& [k, v] : r.headers) headers[k] = v;
        out["headers"] = headers;
        out["body_base64"] = base64(r.body);
      }
    } else {
      talvex::MessageAnswer a = call(table, line);
      if (a.ok) {
        out["ok"] = Json::parse(a.json);
      } else {
        out["err"] = a.error;
      }
    }
    print_line(talvex::bridge::to_text(out));
    if (exit_code) return *exit_code;
  }
  return 0;
}
