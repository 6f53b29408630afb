#include "audio/scheme.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "audio/audio.h"
#include "audio/container.h"
#include "crypto/crypto.h"
#include "platform/platform.h"

namespace talvex::audio {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decoding bytes, not code points: the webview escapes each UTF-8 byte of a non-ASCII name
// separately, and the bytes together are the name the user typed.
std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size()) {
      const int hi = hex_value(in[i + 1]);
      const int lo = hex_value(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += in[i];
  }
  return out;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

SchemeResponse failure(std::string body) {
  SchemeResponse r;
  r.status = 500;
  r.reason = "Internal Server Error";
  r.body = std::move(body);
  return r;
}

// One write per line, so lines from concurrent requests never interleave within a line.
void announce(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// What a worker thread owns: the request's path, its own copy of the key, the responder.
struct Work {
  std::string path;
  std::string key;
  SchemeResponder respond;
  ~Work() { crypto::wipe(key.data(), key.size()); }
};

}  // namespace

std::string file_path_from_uri(std::string_view uri, PathStyle style) {
  std::string_view rest = uri;
  // A scheme is the part before the first ':' when no '/', '?' or '#' comes earlier.
  if (const auto colon = rest.find(':');
      colon != std::string_view::npos && colon < rest.find_first_of("/?#")) {
    rest.remove_prefix(colon + 1);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    rest.remove_prefix(std::min(rest.find_first_of("/?#"), rest.size()));
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path = percent_decode(rest.empty() ? std::string_view("/") : rest);
  if (style == PathStyle::kWindows) {
    if (path.size() >= 3 && path[0] == '/' && is_ascii_letter(path[1]) && path[2] == ':') {
      path.erase(0, 1);
    }
    // The page turned the typed backslashes into "/": back to the path as typed, so a share
    // ("//srv/music/a.tvx") is \\srv\music\a.tvx again.
    std::replace(path.begin(), path.end(), '/', '\\');
  }
  return path;
}

SchemeResponse serve_audio_file(std::string_view path_text, std::string_view key) {
  static constexpr std::string_view kNotFound = "Encrypted audio file not found";
  // An escaped NUL would cut the name short at the system call and open another file.
  if (path_text.find('\0') != std::string_view::npos) return failure(std::string(kNotFound));
  const std::filesystem::path path = platform::path_from_utf8(path_text);
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return failure(std::string(kNotFound));

  Result<std::string> raw = platform::read_file(path);
  if (!raw) return failure(raw.error());

  AudioKey audio_key = derive_audio_key(key);
  std::optional<std::string> plain = open_container(audio_key, byte_span(raw.value()));
  crypto::wipe(audio_key.data(), audio_key.size());

  SchemeResponse r;
  r.status = 200;
  r.reason = "OK";
  r.headers = {{"Content-Type", "audio/mpeg"}, {"Access-Control-Allow-Origin", "*"}};
  if (plain) {
    announce("🔒 Decrypted DRM audio successfully in memory\n");
    r.body = std::move(*plain);
  } else {
    announce("🔓 File is not encrypted or decryption failed, serving raw bytes\n");
    r.body = std::move(raw.value());
  }
  return r;
}

SchemeHandler make_scheme_handler(wallet::ActiveWalletState& state) {
  return [&state](const std::string& uri, SchemeResponder respond) {
    auto work = std::make_unique<Work>();
    work->path = file_path_from_uri(uri);
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      if (state.key) work->key = *state.key;
    }
    work->respond = std::move(respond);
    try {
      // Each request on its own thread: a slow disk or a large file never holds up others.
      std::thread([w = work.get()] {
        std::unique_ptr<Work> own(w);
        own->respond(serve_audio_file(own->path, own->key));
      }).detach();
      work.release();
    } catch (const std::system_error& e) {
      // No thread to hand the work to; the request must still be answered once.
      work->respond(failure(platform::os_error_text(e.code().value())));
    }
  };
}

}  // namespace talvex::audio
